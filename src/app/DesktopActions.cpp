#include "app/DesktopActions.h"

#include <array>
#include <utility>

using Action = StatusMenuModel::Action;

namespace {

// Kept in step with the "Actions=" line of resources/com.tamso.rorev.desktop.in.
constexpr std::array<std::pair<Action, QStringView>, 6> actionNames {{
    {Action::ToggleDictation, u"toggle-dictation"},
    {Action::RecordMeeting, u"record-meeting"},
    {Action::History, u"history"},
    {Action::Settings, u"settings"},
    {Action::SetupGuide, u"setup-guide"},
    {Action::Quit, u"quit"},
}};

} // namespace

std::optional<Action> DesktopActions::fromName(QStringView name)
{
    for (const auto& [action, actionName] : actionNames) {
        if (actionName == name)
            return action;
    }
    return std::nullopt;
}

QString DesktopActions::name(Action action)
{
    for (const auto& [known, actionName] : actionNames) {
        if (known == action)
            return actionName.toString();
    }
    return {};
}
