#pragma once

#include "platform/MicrophoneActivity.h"

#include <QPromise>

#include <memory>
#include <utility>
#include <vector>

class FakeMicrophoneActivity final : public MicrophoneActivity
{
public:
    bool inUse = false;
    // Questions asked without waiting stay unanswered until answerAll(), as
    // with a sound server slow to answer; otherwise they are answered at once.
    bool answersLater = false;
    // How many questions were asked without waiting.
    int questions = 0;

    bool defaultInputInUse() override { return inUse; }
    QFuture<bool> askDefaultInputInUse() override
    {
        ++questions;
        if (!answersLater)
            return QtFuture::makeReadyFuture(inUse);
        auto answer = std::make_shared<QPromise<bool>>();
        answer->start();
        m_unanswered.push_back(answer);
        return answer->future();
    }
    // Answers every question still out with `inUse`.
    void answerAll()
    {
        for (const std::shared_ptr<QPromise<bool>>& answer : std::exchange(m_unanswered, {})) {
            answer->addResult(inUse);
            answer->finish();
        }
    }
    // Drops every question still out unanswered, as a connection that goes
    // away does: their futures end cancelled, with no result.
    void dropAll() { m_unanswered.clear(); }

private:
    std::vector<std::shared_ptr<QPromise<bool>>> m_unanswered;
};
