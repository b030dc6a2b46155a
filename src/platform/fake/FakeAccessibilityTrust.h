#pragma once

#include "platform/AccessibilityTrust.h"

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
    // As a user who allows it when asked.
    void requestAccess() override
    {
        ++requests;
        m_trusted = true;
    }

    void setTrusted(bool trusted) { m_trusted = trusted; }

    // How often the trust was read and asked for.
    mutable int reads = 0;
    int requests = 0;

private:
    bool m_trusted;
};
