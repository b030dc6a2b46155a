#pragma once

#include "platform/MicrophoneActivity.h"
#include "platform/fake/LateAnswers.h"

class FakeMicrophoneActivity final : public MicrophoneActivity
{
public:
    bool inUse = false;
    // Questions asked without waiting are answered at once, or, with
    // `answers.answersLater`, as a sound server slow to answer does.
    LateAnswers<bool> answers;

    bool defaultInputInUse() override { return inUse; }
    QFuture<bool> askDefaultInputInUse() override { return answers.ask(inUse); }
    // Answers every question still out with `inUse`.
    void answerAll() { answers.answerAll(inUse); }
};
