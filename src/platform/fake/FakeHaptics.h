#pragma once

#include "platform/Haptics.h"

#include <QStringList>

#include <functional>

// Records the name of every pattern played ("alignment", "levelChange", "generic").
class FakeHaptics final : public Haptics
{
public:
    QStringList performed;
    // Also told of each pattern, for a test that keeps one log of everything.
    std::function<void(const QString& name)> onPerform;

    void perform(Pattern pattern) override
    {
        performed.append(nameOf(pattern));
        if (onPerform)
            onPerform(nameOf(pattern));
    }
};
