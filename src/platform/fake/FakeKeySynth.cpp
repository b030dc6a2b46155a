/*
 * Types by appending to a list, and counts the units over all calls so that the failure and pause
 * limits apply to the total. A call that meets the pause limit parks its coroutine handle here
 * until resumeTyping() continues it.
 */
#include "platform/fake/FakeKeySynth.h"

#include <utility>

void FakeKeySynth::resumeTyping()
{
    m_pauseAfter.reset();
    // The handle is taken out first, so isPaused() is already false while the typing goes on.
    if (const std::coroutine_handle<> typing = std::exchange(m_paused, nullptr)) {
        typing.resume();
    }
}

qsizetype FakeKeySynth::send(QStringView text, qsizetype units)
{
    if (m_failAfter) {
        // With a limit of 5 and 3 units typed, a request for 4 sends 2; past the limit it sends 0.
        units = std::min(units, std::max<qsizetype>(*m_failAfter - m_unitsTyped, 0));
    }
    units = std::clamp<qsizetype>(units, 0, text.size());
    if (units > 0) {
        m_pieces.append(text.first(units).toString());
        m_unitsTyped += units;
    }
    return units;
}

QCoro::Task<bool> FakeKeySynth::typeText(QString text, CancellationToken cancellation)
{
    if (cancellation.isCancelled()) {
        throw TypingCancelled(0);
    }
    qsizetype sent = 0;
    const qsizetype beforePause = m_pauseAfter ? *m_pauseAfter - m_unitsTyped : -1;
    // A text that ends exactly at the limit does not pause; the next non-empty one does, before
    // its first unit.
    if (beforePause >= 0 && beforePause < text.size()) {
        sent = send(text, beforePause);
        // The failure limit came before the pause, so the call ends without waiting.
        if (sent < beforePause) {
            co_return false;
        }
        co_await Pause {this};
        if (cancellation.isCancelled()) {
            throw TypingCancelled(sent);
        }
    }
    sent += send(QStringView(text).sliced(sent), text.size() - sent);
    co_return sent == text.size();
}

QCoro::Task<bool> FakeKeySynth::postChord(KeyChord chord, CancellationToken cancellation)
{
    cancellation.check();
    if (m_chordsFail) {
        co_return false;
    }
    m_chords.append(chord);
    if (m_onChord) {
        m_onChord(chord);
    }
    if (m_onChordInTarget) {
        m_onChordInTarget(chord);
    }
    co_return true;
}
