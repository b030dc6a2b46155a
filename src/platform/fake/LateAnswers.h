#pragma once

#include <QFuture>
#include <QPromise>

#include <memory>
#include <utility>
#include <vector>

// Questions a fake answers at once, or, with `answersLater`, holds until the
// test answers or drops them: a peer slow to answer, or one that goes away.
template<typename T>
class LateAnswers
{
public:
    bool answersLater = false;
    // How many questions were asked.
    int questions = 0;

    QFuture<T> ask(const T& now)
    {
        ++questions;
        if (!answersLater)
            return QtFuture::makeReadyFuture(now);
        auto answer = std::make_shared<QPromise<T>>();
        answer->start();
        m_unanswered.push_back(answer);
        return answer->future();
    }
    // Answers every question still out with `value`.
    void answerAll(const T& value)
    {
        for (const std::shared_ptr<QPromise<T>>& answer : std::exchange(m_unanswered, {})) {
            answer->addResult(value);
            answer->finish();
        }
    }
    // Drops every question still out unanswered, as a connection that goes
    // away does: their futures end cancelled, with no result.
    void dropAll() { m_unanswered.clear(); }

private:
    std::vector<std::shared_ptr<QPromise<T>>> m_unanswered;
};
