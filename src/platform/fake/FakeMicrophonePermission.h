#pragma once

#include "platform/MicrophonePermission.h"

#include <QList>
#include <QPromise>

#include <memory>

// Answers as scripted: at once with `granted`, or, while `answersLater` is
// set, only when the test calls answer(). Its status, `authorised`, is the
// test's to set: an answer does not change it.
class FakeMicrophonePermission final : public MicrophonePermission
{
public:
    bool isGranted() const override { return authorised; }
    QFuture<bool> requestAccess() override;

    bool authorised = true;
    bool granted = true;
    bool answersLater = false;
    int requests = 0;

    // Answers every request still open.
    void answer(bool granted);

private:
    QList<std::shared_ptr<QPromise<bool>>> m_open;
};
