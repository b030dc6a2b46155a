/*
 * Builds decoding errors with fixed texts; both factories return the error, leaving the throw to
 * the caller.
 */
#include "platform/DecodingError.h"

using namespace Qt::StringLiterals;

DecodingError DecodingError::missingValue()
{
    return DecodingError(u"The data couldn\u2019t be read because it is missing."_s);
}

DecodingError DecodingError::wrongFormat()
{
    return DecodingError(u"The data couldn\u2019t be read because it isn\u2019t in the correct format."_s);
}
