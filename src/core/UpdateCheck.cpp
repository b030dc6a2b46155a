/*
 * Builds the two update states that carry a version and turns a state into its settings line. A
 * state made from a bare Kind leaves the version empty, so the factories are the way to fill in
 * the %1 of their texts.
 */
#include "core/UpdateCheck.h"

#include "core/LinuxDesktopTexts.h"
#include "core/UpdateTexts.h"

UpdateCheck::UpdateCheck(Kind kind, QString version)
    : m_kind(kind)
    , m_version(std::move(version))
{
}

UpdateCheck UpdateCheck::newerThanPublished(QString latest)
{
    return {NewerThanPublished, std::move(latest)};
}

UpdateCheck UpdateCheck::available(QString version)
{
    return {Available, std::move(version)};
}

QString UpdateCheck::settingsLine() const
{
    switch (m_kind) {
    case NewerThanPublished:
        return UpdateTexts::newerThanPublished.toString().arg(m_version);
    case Available:
        return UpdateTexts::available.toString().arg(m_version);
    case Idle:
        return LinuxDesktopTexts::updatesFromTheMenu.onLinux.toString();
    case Checking:
        return UpdateTexts::checking.toString();
    case UpToDate:
        return UpdateTexts::upToDate.toString();
    case Failed:
        return UpdateTexts::failed.toString();
    }
    // Each Kind returns above, so only a value outside the enum gets here. With no default case,
    // compilers can warn when a new Kind has no line.
    Q_UNREACHABLE();
    return {};
}
