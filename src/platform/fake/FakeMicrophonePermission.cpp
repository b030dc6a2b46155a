/*
 * Counts each request and returns either a finished future or one whose promise stays in m_open
 * until answer() completes it.
 */
#include "platform/fake/FakeMicrophonePermission.h"

QFuture<bool> FakeMicrophonePermission::requestAccess()
{
    ++requests;
    if (!answersLater) {
        return QtFuture::makeReadyFuture(granted);
    }
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    m_open.append(promise);
    return promise->future();
}

void FakeMicrophonePermission::answer(bool isGranted)
{
    // Emptied first, so a request made in reaction to an answer stays open for the next one.
    for (const auto& promise : std::exchange(m_open, {})) {
        promise->addResult(isGranted);
        promise->finish();
    }
}
