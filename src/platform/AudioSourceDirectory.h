#pragma once

#include <QList>
#include <QString>

// One source of the sound server: a microphone, a line input, or the monitor
// that carries what an output plays.
struct AudioSourceInfo
{
    // The server's handle; valid while the source exists.
    quint32 index = 0;
    // Persistent name, what a chosen microphone is stored as.
    QString name;
    // Display name.
    QString description;
    bool isMonitor = false;
    // Some stream, of any process, is recording from it.
    bool isRunning = false;

    friend bool operator==(const AudioSourceInfo&, const AudioSourceInfo&) = default;
};

// The sources at one moment, in the server's order, and which one the server
// records from by default (empty when it names none). `failed` tells a server
// that could not be asked from one that has no sources.
struct AudioSourceListing
{
    QList<AudioSourceInfo> sources;
    QString defaultSourceName;
    bool failed = false;

    static AudioSourceListing failure() { return {{}, {}, true}; }

    friend bool operator==(const AudioSourceListing&, const AudioSourceListing&) = default;
};

// Lists the sound server's sources. Synchronous: every call asks the server
// afresh and waits a bounded time for the answer; any thread may call it.
class AudioSourceDirectory
{
public:
    virtual ~AudioSourceDirectory() = default;

    // An empty failure() when the server cannot be reached or does not answer
    // in time.
    virtual AudioSourceListing listSources() = 0;
};
