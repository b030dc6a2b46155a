#pragma once

#include "platform/AudioSourceDirectory.h"

#include <QMutex>
#include <QSemaphore>

#include <array>
#include <atomic>

// A sound server that answers slowly: each listing waits until the test lets
// that call go and then answers with the listing set for its place in the
// order of calls. Called from workers.
class HeldAudioSourceDirectory final : public AudioSourceDirectory
{
public:
    static constexpr int maximumCalls = 4;

    std::array<AudioSourceListing, maximumCalls> answers;
    std::atomic<int> calls = 0;
    std::atomic<int> answered = 0;

    AudioSourceListing listSources() override
    {
        const int call = calls++;
        m_gates.at(call).acquire();
        ++answered;
        return answers.at(call);
    }

    // Every call must be let go before the window goes: it waits for them.
    void letGo(int call) { m_gates.at(call).release(); }

private:
    std::array<QSemaphore, maximumCalls> m_gates;
};
