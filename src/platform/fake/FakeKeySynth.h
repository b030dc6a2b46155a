#pragma once

#include "platform/KeySynth.h"

#include <QList>
#include <QStringList>

#include <coroutine>
#include <functional>
#include <optional>

// Records what would have been typed. Can be told to fail after a number of UTF-16
// code units, as when the display is lost halfway through, or to pause there, as the
// X11 backend waits while the user still holds a modifier.
class FakeKeySynth final : public KeySynth
{
public:
    // The text typed so far, one entry per typeText() call (only what was sent).
    QStringList typedPieces() const { return m_pieces; }
    QString typedText() const { return m_pieces.join(QString()); }
    QList<KeyChord> chords() const { return m_chords; }

    // Typing stops after `units` code units in all; the call that reaches it returns false.
    void failAfterUnits(std::optional<qsizetype> units) { m_failAfter = units; }
    // Typing waits once `units` code units in all have been sent (0: before the first
    // key), until resumeTyping(); then it checks its cancellation and goes on.
    void pauseAfterUnits(std::optional<qsizetype> units) { m_pauseAfter = units; }
    bool isPaused() const { return bool(m_paused); }
    void resumeTyping();
    void setChordsFail(bool fail) { m_chordsFail = fail; }
    // Called after each successful chord, as the target application would react to it.
    void onChord(std::function<void(const KeyChord&)> reaction) { m_onChord = std::move(reaction); }
    // What the application in front does with a chord, after the test's own reaction
    // (a paste shortcut makes it read the clipboard).
    void onChordInTarget(std::function<void(const KeyChord&)> reaction) { m_onChordInTarget = std::move(reaction); }

    QCoro::Task<bool> typeText(QString text, CancellationToken cancellation) override;
    QCoro::Task<bool> postChord(KeyChord chord, CancellationToken cancellation) override;

private:
    struct Pause
    {
        FakeKeySynth* keys;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> typing) { keys->m_paused = typing; }
        void await_resume() const noexcept { }
    };

    // Sends up to `units` code units from the start of `text`; how many it sent.
    qsizetype send(QStringView text, qsizetype units);

    QStringList m_pieces;
    QList<KeyChord> m_chords;
    qsizetype m_unitsTyped = 0;
    std::optional<qsizetype> m_failAfter;
    std::optional<qsizetype> m_pauseAfter;
    std::coroutine_handle<> m_paused;
    bool m_chordsFail = false;
    std::function<void(const KeyChord&)> m_onChord;
    std::function<void(const KeyChord&)> m_onChordInTarget;
};
