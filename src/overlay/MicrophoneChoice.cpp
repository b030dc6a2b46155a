/*
 * Keeps the last device listing, while the chosen uid is read from the settings on each call, so
 * label and menu follow a changed setting without a new listing. Both refresh() and a listing made
 * on a worker end in apply(), which alone drops a saved uid that is gone.
 */
#include "overlay/MicrophoneChoice.h"

#include "core/SettingsStore.h"
#include "overlay/OverlayTexts.h"

#include <algorithm>

MicrophoneChoice::MicrophoneChoice(AudioDeviceCatalog catalog, SettingsStore& settings)
    : m_catalog(std::move(catalog))
    , m_settings(settings)
{
}

void MicrophoneChoice::refresh()
{
    apply(m_catalog.listInputs());
}

void MicrophoneChoice::apply(std::optional<QList<AudioInputDevice>> listed)
{
    m_inputDevices = listed.value_or(QList<AudioInputDevice>());
    // A server that could not be asked says nothing about the saved device.
    if (!listed)
        return;
    const QString& saved = m_settings.preferredInputUID();
    const bool present = std::any_of(m_inputDevices.cbegin(), m_inputDevices.cend(),
                                     [&](const AudioInputDevice& device) { return device.uid == saved; });
    // An empty uid already stands for the system default, so there is nothing to clear then.
    if (!saved.isEmpty() && !present)
        m_settings.setPreferredInputUID(QString());
}

QString MicrophoneChoice::selectedName() const
{
    const QString& saved = m_settings.preferredInputUID();
    if (saved.isEmpty())
        return OverlayTexts::systemDefault.toString();
    for (const AudioInputDevice& device : m_inputDevices) {
        if (device.uid == saved)
            return device.name;
    }
    // Reached after a failed listing, which empties the list but keeps the saved uid.
    return OverlayTexts::selectedMicrophone.toString();
}

QList<MicrophoneChoice::Item> MicrophoneChoice::items() const
{
    const QString& saved = m_settings.preferredInputUID();
    // With a saved uid that is not listed, no item is checked.
    QList<Item> items {{OverlayTexts::systemDefault.toString(), QString(), saved.isEmpty()}};
    for (const AudioInputDevice& device : m_inputDevices)
        items.append({device.name, device.uid, device.uid == saved});
    return items;
}

void MicrophoneChoice::choose(const QString& uid)
{
    m_settings.setPreferredInputUID(uid);
}
