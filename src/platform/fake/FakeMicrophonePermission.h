#pragma once

#include "platform/MicrophonePermission.h"

#include <QList>
#include <QPromise>

#include <memory>

// Answers as scripted: at once with `granted`, or, while `answersLater` is
// set, only when the test calls answer().
class FakeMicrophonePermission final : public MicrophonePermission
{
public:
    QFuture<bool> requestAccess() override;

    bool granted = true;
    bool answersLater = false;
    int requests = 0;

    // Answers every request still open.
    void answer(bool granted);

private:
    QList<std::shared_ptr<QPromise<bool>>> m_open;
};
