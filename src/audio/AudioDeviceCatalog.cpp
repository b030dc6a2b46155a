/*
 * Turns the sound server's source listing into the inputs a user can pick, and answers questions
 * about them. Each query fetches a new listing from the directory. Looking up a uid goes through
 * the same filtered and sorted list that inputs() returns, while the check of the default input
 * reads the unfiltered listing.
 */
#include "audio/AudioDeviceCatalog.h"

#include "platform/AudioSourceDirectory.h"

#include <QCollator>

#include <algorithm>

AudioDeviceCatalog::AudioDeviceCatalog(AudioSourceDirectory& directory)
    : m_directory(&directory)
{
}

QList<AudioInputDevice> AudioDeviceCatalog::inputs() const
{
    // A failed listing becomes an empty list here, so deviceID() finds nothing then either.
    return listInputs().value_or(QList<AudioInputDevice>());
}

std::optional<QList<AudioInputDevice>> AudioDeviceCatalog::listInputs() const
{
    const AudioSourceListing listing = m_directory->listSources();
    if (listing.failed) {
        return std::nullopt;
    }
    QList<AudioInputDevice> devices;
    for (const AudioSourceInfo& source : listing.sources) {
        if (source.isMonitor || source.name.isEmpty() || source.description.isEmpty()) {
            continue;
        }
        // The source's name serves as the uid, and its description as the name shown.
        devices.append(AudioInputDevice {source.index, source.name, source.description});
    }
    return sortedByName(std::move(devices));
}

std::optional<quint32> AudioDeviceCatalog::deviceID(const QString& uid) const
{
    for (const AudioInputDevice& device : inputs()) {
        if (device.uid == uid) {
            return device.deviceID;
        }
    }
    return std::nullopt;
}

bool AudioDeviceCatalog::defaultInputIsRunningSomewhere() const
{
    const AudioSourceListing listing = m_directory->listSources();
    if (listing.defaultSourceName.isEmpty()) {
        return false;
    }
    // Searched unfiltered, since the entries of inputs() no longer carry the running flag.
    for (const AudioSourceInfo& source : listing.sources) {
        if (source.name == listing.defaultSourceName) {
            return !source.isMonitor && source.isRunning;
        }
    }
    return false;
}

QList<AudioInputDevice> AudioDeviceCatalog::sortedByName(QList<AudioInputDevice> devices)
{
    // A collator per call: one instance must not be shared between threads.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(devices.begin(), devices.end(), [&](const AudioInputDevice& a, const AudioInputDevice& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return devices;
}
