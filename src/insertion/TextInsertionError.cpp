/*
 * Picks the user-facing message for a case once, at construction, and hands it to the base class;
 * the case is kept beside it for comparison.
 */
#include "insertion/TextInsertionError.h"

#include "core/LinuxDesktopTexts.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace {

QString descriptionOf(TextInsertionError::Case kind)
{
    switch (kind) {
    case TextInsertionError::accessibilityMissing:
        return LinuxDesktopTexts::accessibilityMissing.onLinux.toString();
    case TextInsertionError::targetUnavailable:
        return u"Click the text field you want to dictate into, then try again."_s;
    case TextInsertionError::pasteFailed:
        return u"The active app did not accept the dictated text."_s;
    }
    // Reached only by a value outside the enum; without a default label, compilers can warn about
    // an unhandled case.
    return {};
}

} // namespace

TextInsertionError::TextInsertionError(Case kind)
    : TamsoError(descriptionOf(kind))
    , m_kind(kind)
{
}
