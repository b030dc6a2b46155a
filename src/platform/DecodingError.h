#pragma once

#include "platform/TamsoError.h"

// A service answer (or file) that is not the JSON its reader expects.
class DecodingError : public TamsoError
{
public:
    using TamsoError::TamsoError;

    // A required member is absent or null.
    static DecodingError missingValue();
    // Not JSON, not an object, or a member of the wrong type.
    static DecodingError wrongFormat();
};
