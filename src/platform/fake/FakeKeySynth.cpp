#include "platform/fake/FakeKeySynth.h"

QCoro::Task<bool> FakeKeySynth::typeText(QString text)
{
    qsizetype sendable = text.size();
    if (m_failAfter) {
        sendable = std::clamp<qsizetype>(*m_failAfter - m_unitsTyped, 0, text.size());
    }
    if (sendable > 0) {
        m_pieces.append(text.first(sendable));
        m_unitsTyped += sendable;
    }
    co_return sendable == text.size();
}

QCoro::Task<bool> FakeKeySynth::postChord(KeyChord chord)
{
    if (m_chordsFail) {
        co_return false;
    }
    m_chords.append(chord);
    if (m_onChord) {
        m_onChord(chord);
    }
    co_return true;
}
