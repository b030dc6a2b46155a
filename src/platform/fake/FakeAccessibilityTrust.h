#pragma once

#include "platform/AccessibilityTrust.h"

class FakeAccessibilityTrust final : public AccessibilityTrust
{
public:
    explicit FakeAccessibilityTrust(bool trusted = true)
        : m_trusted(trusted)
    {
    }

    bool isProcessTrusted() const override { return m_trusted; }
    // As a user who allows it when asked.
    void requestAccess() override { m_trusted = true; }

    void setTrusted(bool trusted) { m_trusted = trusted; }

private:
    bool m_trusted;
};
