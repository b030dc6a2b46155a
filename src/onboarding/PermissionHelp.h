#pragma once

#include <QString>

// The help under the permissions page's shortcut card, the first rule that
// applies: a copy that is not the installed one is asked to move first; once
// Accessibility was asked for and is still missing, where to turn it on;
// otherwise where permissions stay under the user's control.
QString permissionHelp(bool installedCopy, bool accessibilityRequested, bool accessibilityGranted);
