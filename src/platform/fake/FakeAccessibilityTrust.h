#pragma once

#include "platform/AccessibilityTrust.h"
#include "platform/fake/LateAnswers.h"

class FakeAccessibilityTrust final : public AccessibilityTrust
{
public:
    explicit FakeAccessibilityTrust(bool trusted = true)
        : m_trusted(trusted)
    {
    }

    bool isProcessTrusted() const override
    {
        ++reads;
        return m_trusted;
    }
    // As a user who allows it when asked, unless `grantsOnRequest` is off: then
    // as a desktop where the request changes nothing.
    void requestAccess() override
    {
        ++requests;
        if (grantsOnRequest)
            m_trusted = true;
    }

    // Questions asked without waiting are answered at once, or, with
    // `answers.answersLater`, as an accessibility bus slow to answer does.
    mutable LateAnswers<bool> answers;
    QFuture<bool> askIsProcessTrusted() const override { return answers.ask(isProcessTrusted()); }
    // Answers every question still out with the trust as it is now.
    void answerAll() { answers.answerAll(isProcessTrusted()); }

    void setTrusted(bool trusted) { m_trusted = trusted; }

    // How often the trust was read and asked for.
    mutable int reads = 0;
    int requests = 0;
    bool grantsOnRequest = true;

private:
    bool m_trusted;
};
