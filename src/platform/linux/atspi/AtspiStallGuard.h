#pragma once

#include <QSet>
#include <QString>

#include <chrono>

// Keeps one hung application from blocking the GUI thread once per read: within
// a pass (one look at the caret), after a call to an application has run into
// the time-out, every later call to it fails at once. Outside a pass nothing is
// remembered, so typing still asks a slow application each time.
class AtspiStallGuard
{
public:
    // A call that took this long ran into the time-out (or as good as): libatspi
    // reports a late answer in several ways, the time it took tells them all.
    explicit AtspiStallGuard(std::chrono::milliseconds timeout);

    void beginPass();
    void endPass();

    // Runs `call` against the application on `busName` unless it hung earlier in
    // this pass; false when it was not run.
    template<typename Call>
    bool run(const QString& busName, Call&& call)
    {
        if (m_hung.contains(busName))
            return false;
        ++m_calls;
        const auto start = std::chrono::steady_clock::now();
        call();
        if (m_openPasses > 0 && std::chrono::steady_clock::now() - start >= m_stallAfter) {
            m_hung.insert(busName);
            ++m_stalls;
            m_lastStallCall = m_calls;
        }
        return true;
    }

    // For tests that count them: calls made so far, those that ran into the
    // time-out within a pass, and the number of the last of those.
    int calls() const { return m_calls; }
    int stalls() const { return m_stalls; }
    int lastStallCall() const { return m_lastStallCall; }

private:
    std::chrono::steady_clock::duration m_stallAfter;
    int m_openPasses = 0;
    int m_calls = 0;
    int m_stalls = 0;
    int m_lastStallCall = 0;
    QSet<QString> m_hung;
};
