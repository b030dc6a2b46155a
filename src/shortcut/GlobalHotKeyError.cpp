/*
 * Turns each kind of registration failure into the message its base error carries, and keeps the
 * kind for comparison.
 */
#include "shortcut/GlobalHotKeyError.h"

#include "core/LinuxDesktopTexts.h"

using namespace Qt::StringLiterals;

namespace {

QString describe(GlobalHotKeyError::Kind kind)
{
    switch (kind) {
    case GlobalHotKeyError::Kind::Unavailable:
        return LinuxDesktopTexts::shortcutUnavailable.onLinux.toString();
    case GlobalHotKeyError::Kind::NeedsAccessibility:
        return u"A single key or a mouse button as the shortcut needs Accessibility access. Allow it, then set the shortcut again."_s;
    }
    // Both kinds return above; this serves a value outside the enum.
    return {};
}

} // namespace

GlobalHotKeyError::GlobalHotKeyError(Kind kind)
    : TamsoError(describe(kind))
    , m_kind(kind)
{
}
