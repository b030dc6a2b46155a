#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

// A microphone or other input the user can pick. Identified by `uid`, which
// is what the chosen-microphone setting stores.
struct AudioInputDevice
{
    // The sound server's handle; valid only while the device stays attached.
    quint32 deviceID = 0;
    // Persistent across restarts and reconnections.
    QString uid;
    // Display name.
    QString name;

    const QString& id() const { return uid; }

    friend bool operator==(const AudioInputDevice&, const AudioInputDevice&) = default;
};

inline size_t qHash(const AudioInputDevice& device, size_t seed = 0) noexcept
{
    return qHashMulti(seed, device.deviceID, device.uid, device.name);
}

Q_DECLARE_METATYPE(AudioInputDevice)
