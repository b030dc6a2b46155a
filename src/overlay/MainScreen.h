#pragma once

#include "platform/ScreenLayout.h"

#include <optional>

class WindowSystem;

// The screen the user works on: the one holding the centre of the window in
// front, else the primary one; nothing without a screen. Floating cards show
// there.
std::optional<ScreenGeometry> mainScreen(const ScreenLayout& screens, WindowSystem& windows);
