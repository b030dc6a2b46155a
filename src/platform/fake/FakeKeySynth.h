#pragma once

#include "platform/KeySynth.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// Records what would have been typed. Can be told to fail after a number of UTF-16
// code units, as when the display is lost halfway through.
class FakeKeySynth final : public KeySynth
{
public:
    // The text typed so far, one entry per typeText() call (only what was sent).
    QStringList typedPieces() const { return m_pieces; }
    QString typedText() const { return m_pieces.join(QString()); }
    QList<KeyChord> chords() const { return m_chords; }

    // Typing stops after `units` code units in all; the call that reaches it returns false.
    void failAfterUnits(std::optional<qsizetype> units) { m_failAfter = units; }
    void setChordsFail(bool fail) { m_chordsFail = fail; }
    // Called after each successful chord, as the target application would react to it.
    void onChord(std::function<void(const KeyChord&)> reaction) { m_onChord = std::move(reaction); }

    QCoro::Task<bool> typeText(QString text) override;
    QCoro::Task<bool> postChord(KeyChord chord) override;

private:
    QStringList m_pieces;
    QList<KeyChord> m_chords;
    qsizetype m_unitsTyped = 0;
    std::optional<qsizetype> m_failAfter;
    bool m_chordsFail = false;
    std::function<void(const KeyChord&)> m_onChord;
};
