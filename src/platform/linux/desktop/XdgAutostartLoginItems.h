#pragma once

#include "platform/LoginItems.h"

#include <QString>

// Launch at login through the XDG autostart folder: the app is registered while
// "<config>/autostart/com.tamso.rorev.desktop" exists and is not switched off.
class XdgAutostartLoginItems final : public LoginItems
{
public:
    // A larger file at the entry's path is not read as an entry.
    static constexpr qint64 maximumEntrySize = qint64(1) << 20;

    // `configHome` is $XDG_CONFIG_HOME; `executable` the absolute path to start.
    XdgAutostartLoginItems(const QString& configHome, QString executable);

    bool isEnabled() const override;
    void registerApp() override;
    void unregisterApp() override;

    const QString& entryPath() const { return m_entryPath; }

private:
    QString m_entryPath;
    QString m_executable;
};
