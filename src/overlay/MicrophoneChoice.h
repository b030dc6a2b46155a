#pragma once

#include "audio/AudioDeviceCatalog.h"
#include "audio/AudioInputDevice.h"

#include <QList>
#include <QString>

#include <optional>

class SettingsStore;

// The recording panel's microphone menu: the devices offered, which one is
// chosen ("audio.preferredInputUID", empty for the system's default input)
// and the menu's label.
class MicrophoneChoice
{
public:
    struct Item
    {
        QString name;
        QString uid;
        bool checked = false;

        friend bool operator==(const Item&, const Item&) = default;
    };

    MicrophoneChoice(AudioDeviceCatalog catalog, SettingsStore& settings);

    // Lists the devices afresh. A saved microphone missing from a list the
    // sound server gave is gone: the system default is used from now on. A
    // listing that failed offers no device and changes no setting.
    void refresh();
    // Takes a listing made elsewhere (on a worker, as listing may wait for the
    // sound server), by the same rule; none stands for a listing that failed.
    void apply(std::optional<QList<AudioInputDevice>> listed);

    const AudioDeviceCatalog& catalog() const { return m_catalog; }

    const QList<AudioInputDevice>& inputDevices() const { return m_inputDevices; }
    // "System default", the chosen device's name, or "Selected microphone"
    // when it is not in the list.
    QString selectedName() const;
    // "System default" first, then each device in list order.
    QList<Item> items() const;
    // Takes effect at the next start; nothing restarts now.
    void choose(const QString& uid);

private:
    AudioDeviceCatalog m_catalog;
    SettingsStore& m_settings;
    QList<AudioInputDevice> m_inputDevices;
};
