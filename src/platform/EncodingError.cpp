/*
 * Builds the error with one fixed text that leaves out the offending value.
 */
#include "platform/EncodingError.h"

using namespace Qt::StringLiterals;

EncodingError EncodingError::invalidValue()
{
    return EncodingError(u"The data couldn\u2019t be written because it isn\u2019t in the correct format."_s);
}
