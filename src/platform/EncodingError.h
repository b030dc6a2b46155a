#pragma once

#include "platform/TamsoError.h"

// A value that cannot be written as the JSON a service expects (a number that
// is not finite or too large, a date outside the years a date-time holds).
class EncodingError : public TamsoError
{
public:
    using TamsoError::TamsoError;

    static EncodingError invalidValue();
};
