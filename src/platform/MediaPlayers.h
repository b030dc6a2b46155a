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
    // The player's own volume as it gives it, linear, 1.0 being its full volume;
    // nothing when it has none or gave no number. Kept exact, so that putting a
    // volume back gives the player the very number it had.
    virtual QCoro::Task<std::optional<double>> volume(QString busName) = 0;
    virtual QCoro::Task<bool> setVolume(QString busName, double volume) = 0;

    // The same commands for the way out, when no event loop will carry an
    // answer: each blocks until the player answered or `deadline` passed.
    virtual bool playNow(const QString& busName, QDeadlineTimer deadline) = 0;
    virtual bool setVolumeNow(const QString& busName, double volume, QDeadlineTimer deadline) = 0;
};
