#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The desktop's media players, addressed by their bus name. Every call is
// asynchronous and never throws: an unanswered or refused call reads as "no",
// "nothing" or failure, and a player's own failures are never shown to the user.
class MediaPlayers
{
public:
    virtual ~MediaPlayers() = default;

    // Whether the player is running at all; asks nothing of the player itself.
    virtual QCoro::Task<bool> isRunning(QString busName) = 0;
    // Whether the player reports that it is playing (not paused, not stopped).
    virtual QCoro::Task<bool> isPlaying(QString busName) = 0;
    // True when the player accepted the command.
    virtual QCoro::Task<bool> pause(QString busName) = 0;
    virtual QCoro::Task<bool> play(QString busName) = 0;
    // The player's own volume, 0 to 100; nothing when it has none or gave no number.
    virtual QCoro::Task<std::optional<int>> volume(QString busName) = 0;
    virtual QCoro::Task<bool> setVolume(QString busName, int volume) = 0;

    // The same commands for the way out, when no event loop will carry an
    // answer: each blocks until the player answered or `deadline` passed.
    virtual bool playNow(const QString& busName, QDeadlineTimer deadline) = 0;
    virtual bool setVolumeNow(const QString& busName, int volume, QDeadlineTimer deadline) = 0;
};
