#pragma once

// Whether the caret probe is on. Once on, every live addition writes a line to the
// probe log, so the user can see what was typed where. Off at start; the probe turns
// it on once and it stays on.
class InsertionProbe
{
public:
    bool isEnabled() const { return m_enabled; }
    void enable() { m_enabled = true; }

private:
    bool m_enabled = false;
};
