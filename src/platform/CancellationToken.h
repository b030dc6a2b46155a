#pragma once

#include <exception>
#include <memory>

// Thrown by an operation that noticed its caller cancelled it. Not a user-facing
// failure: whoever cancelled expects it and drops it.
class OperationCancelled : public std::exception
{
public:
    const char* what() const noexcept override { return "operation cancelled"; }
};

// Shared between whoever may cancel an operation and the operation itself, which
// checks it after each wait. Copies share one state; a default token is never
// cancelled unless cancel() is called on it or a copy.
class CancellationToken
{
public:
    void cancel() { *m_cancelled = true; }
    bool isCancelled() const { return *m_cancelled; }
    // Throws OperationCancelled when cancelled.
    void check() const
    {
        if (isCancelled()) {
            throw OperationCancelled();
        }
    }

private:
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
};
