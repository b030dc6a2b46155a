#pragma once

#include <QRect>

#include <optional>

// The part of the X screen to record, read on a connection of its own (not
// through the toolkit, which may run offscreen): the primary RandR monitor,
// else the whole screen. Nothing without an X display ($DISPLAY unset, a
// Wayland-only session) or a screen.
std::optional<QRect> x11MonitorArea();
