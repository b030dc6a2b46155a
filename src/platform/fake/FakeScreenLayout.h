#pragma once

#include "platform/ScreenLayout.h"

// The screens the test attached, primary first.
class FakeScreenLayout final : public ScreenLayout
{
public:
    explicit FakeScreenLayout(QList<ScreenGeometry> screens = {})
        : attached(std::move(screens))
    {
    }

    QList<ScreenGeometry> screens() const override { return attached; }

    QList<ScreenGeometry> attached;
};
