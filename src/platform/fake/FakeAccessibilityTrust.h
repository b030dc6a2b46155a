#pragma once

#include "platform/AccessibilityTrust.h"

#include <QPromise>

#include <memory>
#include <utility>
#include <vector>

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

    // Questions asked without waiting stay unanswered until answerAll(), as
    // with an accessibility bus slow to answer; otherwise they are answered at once.
    bool answersLater = false;
    QFuture<bool> askIsProcessTrusted() const override
    {
        ++questions;
        if (!answersLater)
            return QtFuture::makeReadyFuture(isProcessTrusted());
        auto answer = std::make_shared<QPromise<bool>>();
        answer->start();
        m_unanswered.push_back(answer);
        return answer->future();
    }
    // Answers every question still out with the trust as it is now.
    void answerAll()
    {
        for (const std::shared_ptr<QPromise<bool>>& answer : std::exchange(m_unanswered, {})) {
            answer->addResult(isProcessTrusted());
            answer->finish();
        }
    }
    // Drops every question still out unanswered, as a connection that goes
    // away does: their futures end cancelled, with no result.
    void dropAll() { m_unanswered.clear(); }

    void setTrusted(bool trusted) { m_trusted = trusted; }

    // How often the trust was read, asked without waiting, and asked for.
    mutable int reads = 0;
    mutable int questions = 0;
    int requests = 0;
    bool grantsOnRequest = true;

private:
    bool m_trusted;
    mutable std::vector<std::shared_ptr<QPromise<bool>>> m_unanswered;
};
