#pragma once

#include "design/EaseOut.h"
#include "design/Spring.h"

#include <variant>

// How an animated value travels from where it is shown to its target.
using MotionCurve = std::variant<EaseOut, Spring>;
