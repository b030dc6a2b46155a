#pragma once

#include "audio/AudioInputDevice.h"

#include <QList>
#include <QString>

#include <optional>

class AudioSourceDirectory;

// The input devices, asked afresh on every call: no state, no caching. Any
// thread may call it; every call waits a bounded time for the sound server and
// answers empty, none or false when it cannot be reached.
class AudioDeviceCatalog
{
public:
    explicit AudioDeviceCatalog(AudioSourceDirectory& directory);

    // The devices that capture sound, sorted by name. Monitors, which only
    // echo an output, are left out, as is any entry without a uid or name.
    QList<AudioInputDevice> inputs() const;
    // As inputs(), but nothing when the server could not be asked, which an
    // empty list would hide: no device is known to be gone then.
    std::optional<QList<AudioInputDevice>> listInputs() const;
    // The identifier of the first entry of inputs() with this uid.
    std::optional<quint32> deviceID(const QString& uid) const;
    // Whether any process, this one included, records from the default input.
    // False when there is none: a monitor standing in as the default is not an
    // input.
    bool defaultInputIsRunningSomewhere() const;

    // Ascending by name, ignoring case, in the user's language; devices whose
    // names compare equal keep their order.
    static QList<AudioInputDevice> sortedByName(QList<AudioInputDevice> devices);

private:
    AudioSourceDirectory* m_directory;
};
