#include "dictation/MusicDucking.h"

#include "platform/MediaPlayers.h"

#include <QDeadlineTimer>
#include <QPointer>

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> busNameOf(const QString& playerName)
{
    for (const MusicDucking::Player& player : MusicDucking::players()) {
        if (player.name == playerName) {
            return player.busName;
        }
    }
    return std::nullopt;
}

} // namespace

MusicDucking::MusicDucking(MediaPlayers& mediaPlayers, std::function<MusicBehavior()> behavior, QObject* parent)
    : QObject(parent)
    , m_mediaPlayers(mediaPlayers)
    , m_behavior(std::move(behavior))
{
}

MusicDucking::~MusicDucking() = default;

const std::array<MusicDucking::Player, 2>& MusicDucking::players()
{
    // Music has no build for this desktop: its place is taken by the desktop's own player of
    // that name, GNOME Music.
    static const std::array<Player, 2> table {{
        {u"com.apple.Music"_s, u"Music"_s, u"org.mpris.MediaPlayer2.GnomeMusic"_s},
        {u"com.spotify.client"_s, u"Spotify"_s, u"org.mpris.MediaPlayer2.spotify"_s},
    }};
    return table;
}

std::optional<int> MusicDucking::loweredVolume(int volume)
{
    if (volume < 3) {
        return std::nullopt;
    }
    if (volume <= 7) {
        return 2;
    }
    return volume / 4;
}

void MusicDucking::dictationStarted()
{
    if (m_quitting) {
        return;
    }
    // A dictation that was never ended still has its changes in place: put them back first, so
    // this one reads the players as the user left them.
    restore();

    const MusicBehavior behavior = m_behavior();
    m_dictating = true;
    ++m_dictation;
    if (behavior == MusicBehavior::Keep) {
        return;
    }
    enqueue(Job {.kind = Job::Duck, .dictation = m_dictation, .behavior = behavior, .changes = {}});
}

void MusicDucking::dictationEnded()
{
    m_dictating = false;
    restore();
}

void MusicDucking::restore()
{
    Changes changes {std::exchange(m_pausedPlayers, {}), std::exchange(m_loweredPlayers, {})};
    if (changes.isEmpty()) {
        return;
    }
    enqueue(Job {.kind = Job::Restore, .changes = std::move(changes)});
}

void MusicDucking::restoreBeforeQuit(std::chrono::milliseconds limit)
{
    // Queued work is dropped, and work under way ends at its next step: every
    // change it made is in m_unrestored already.
    m_quitting = true;
    m_dictating = false;
    m_jobs.clear();
    m_pausedPlayers.clear();
    m_loweredPlayers.clear();
    const Changes changes = std::exchange(m_unrestored, {});
    // An undo still on its way may reach a player twice; playing or setting
    // the same volume again changes nothing.
    const QDeadlineTimer deadline(limit);
    for (const QString& name : changes.pausedPlayers) {
        if (const std::optional<QString> busName = busNameOf(name)) {
            m_mediaPlayers.playNow(*busName, deadline);
        }
    }
    for (const LoweredPlayer& lowered : changes.loweredPlayers) {
        if (const std::optional<QString> busName = busNameOf(lowered.name)) {
            m_mediaPlayers.setVolumeNow(*busName, lowered.volume, deadline);
        }
    }
}

void MusicDucking::enqueue(Job job)
{
    if (m_quitting) {
        return;
    }
    m_jobs.push_back(std::move(job));
    if (!m_running) {
        runQueue();
    }
}

QCoro::Task<> MusicDucking::runQueue()
{
    QPointer<MusicDucking> self(this);
    m_running = true;
    while (!m_jobs.empty()) {
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (job.kind == Job::Duck) {
            co_await duck(job.dictation, job.behavior);
        } else {
            co_await undo(std::move(job.changes));
        }
        if (!self) {
            co_return;
        }
    }
    m_running = false;
}

QCoro::Task<> MusicDucking::duck(quint64 dictation, MusicBehavior behavior)
{
    QPointer<MusicDucking> self(this);

    // A player that is not running is never addressed.
    QList<Player> running;
    for (const Player& player : players()) {
        const bool isRunning = co_await m_mediaPlayers.isRunning(player.busName);
        if (!self || m_quitting) {
            co_return;
        }
        if (isRunning) {
            running.append(player);
        }
    }

    // Recorded whatever the command's outcome: putting back a change that did not happen is
    // harmless, losing one that did is not.
    Changes changes;
    for (const Player& player : std::as_const(running)) {
        const bool playing = co_await m_mediaPlayers.isPlaying(player.busName);
        if (!self || m_quitting) {
            co_return;
        }
        if (!playing) {
            continue;
        }
        if (behavior == MusicBehavior::Pause) {
            m_unrestored.pausedPlayers.append(player.name);
            co_await m_mediaPlayers.pause(player.busName);
            if (!self || m_quitting) {
                co_return;
            }
            changes.pausedPlayers.append(player.name);
        } else if (behavior == MusicBehavior::Lower) {
            const std::optional<double> volume = co_await m_mediaPlayers.volume(player.busName);
            if (!self || m_quitting) {
                co_return;
            }
            // Lowered by its whole percent; put back later to exactly what it was.
            const std::optional<int> lowered = volume ? loweredVolume(int(std::lround(*volume * 100.0))) : std::nullopt;
            if (!lowered) {
                continue;
            }
            m_unrestored.loweredPlayers.append({player.name, *volume});
            co_await m_mediaPlayers.setVolume(player.busName, *lowered / 100.0);
            if (!self || m_quitting) {
                co_return;
            }
            changes.loweredPlayers.append({player.name, *volume});
        }
    }

    if (m_dictating && m_dictation == dictation) {
        m_pausedPlayers = changes.pausedPlayers;
        m_loweredPlayers = changes.loweredPlayers;
    } else {
        // Its dictation is over: undo before the next job reads the players.
        co_await undo(std::move(changes));
    }
}

QCoro::Task<> MusicDucking::undo(Changes changes)
{
    QPointer<MusicDucking> self(this);
    // The players are not asked again: one that quit in the meantime just refuses.
    for (const QString& name : std::as_const(changes.pausedPlayers)) {
        if (const std::optional<QString> busName = busNameOf(name)) {
            co_await m_mediaPlayers.play(*busName);
            if (!self || m_quitting) {
                co_return;
            }
            m_unrestored.pausedPlayers.removeOne(name);
        }
    }
    for (const LoweredPlayer& lowered : std::as_const(changes.loweredPlayers)) {
        if (const std::optional<QString> busName = busNameOf(lowered.name)) {
            co_await m_mediaPlayers.setVolume(*busName, lowered.volume);
            if (!self || m_quitting) {
                co_return;
            }
            m_unrestored.loweredPlayers.removeOne(lowered);
        }
    }
}
