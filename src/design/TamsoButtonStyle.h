#pragma once

#include "design/TamsoDangerButtonStyle.h"
#include "design/TamsoOutlineButtonStyle.h"
#include "design/TamsoQuietButtonStyle.h"
#include "design/TamsoSolidButtonStyle.h"

#include <variant>

// How a TamsoButton looks; the caller chooses one and its fields.
using TamsoButtonStyle =
    std::variant<TamsoSolidButtonStyle, TamsoOutlineButtonStyle, TamsoQuietButtonStyle, TamsoDangerButtonStyle>;
