/*
 * Translates between menu actions and desktop entry names through one table, searched in both
 * directions, so the two lookups cannot disagree. CancelDictation, Meetings and CheckForUpdates
 * have no row.
 */
#include "app/DesktopActions.h"

#include <array>
#include <utility>

namespace {

// Kept in step with the "Actions=" line of resources/com.tamso.rorev.desktop.in.
constexpr std::array<std::pair<StatusMenuModel::Action, QStringView>, 6> desktopActionNames {{
    {StatusMenuModel::Action::ToggleDictation, u"toggle-dictation"},
    {StatusMenuModel::Action::RecordMeeting, u"record-meeting"},
    {StatusMenuModel::Action::History, u"history"},
    {StatusMenuModel::Action::Settings, u"settings"},
    {StatusMenuModel::Action::SetupGuide, u"setup-guide"},
    {StatusMenuModel::Action::Quit, u"quit"},
}};

} // namespace

std::optional<StatusMenuModel::Action> DesktopActions::fromName(QStringView name)
{
    for (const auto& [action, actionName] : desktopActionNames) {
        // The match is exact and case-sensitive: "history" gives History, while "History" or an
        // empty name falls through to nullopt.
        if (actionName == name)
            return action;
    }
    return std::nullopt;
}

QString DesktopActions::name(StatusMenuModel::Action action)
{
    for (const auto& [known, actionName] : desktopActionNames) {
        if (known == action)
            return actionName.toString();
    }
    return {};
}
