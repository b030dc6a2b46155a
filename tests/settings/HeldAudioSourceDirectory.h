#pragma once

#include "platform/AudioSourceDirectory.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <array>
#include <atomic>
#include <chrono>

// A sound server that answers slowly: each listing waits until the test lets
// that call go (or, with `delay`, that long) and then answers with the listing
// set for its place in the order of calls. Called from workers.
class HeldAudioSourceDirectory final : public AudioSourceDirectory
{
public:
    static constexpr int maximumCalls = 4;

    std::array<AudioSourceListing, maximumCalls> answers;
    // When set, calls sleep this long instead of waiting to be let go.
    std::chrono::milliseconds delay {0};
    std::atomic<int> calls = 0;
    std::atomic<int> answered = 0;

    AudioSourceListing listSources() override
    {
        const int call = calls++;
        if (delay.count() > 0)
            QThread::msleep(ulong(delay.count()));
        else
            m_gates.at(call).acquire();
        ++answered;
        return answers.at(call);
    }

    // Every call must be let go before the window goes: it waits for them.
    void letGo(int call) { m_gates.at(call).release(); }

private:
    std::array<QSemaphore, maximumCalls> m_gates;
};
