#include "platform/fake/FakeMediaPlayers.h"

#include <QtGlobal>

#include <utility>

using namespace Qt::StringLiterals;

FakeMediaPlayers::~FakeMediaPlayers()
{
    // A caller still waiting would never be resumed: its frame would leak.
    Q_ASSERT_X(m_waiting.empty(), "FakeMediaPlayers", "destroyed while calls are still held");
}

void FakeMediaPlayers::setPlayer(const QString& busName, Player player)
{
    m_players.insert(busName, player);
}

FakeMediaPlayers::Player FakeMediaPlayers::player(const QString& busName) const
{
    return m_players.value(busName, Player {.running = false, .playing = false, .volume = std::nullopt});
}

QStringList FakeMediaPlayers::commands() const
{
    QStringList commands;
    for (const QString& call : m_calls) {
        if (call.startsWith(u"pause "_s) || call.startsWith(u"play "_s) || call.startsWith(u"setVolume "_s)) {
            commands.append(call);
        }
    }
    return commands;
}

void FakeMediaPlayers::release()
{
    m_held = false;
    // Resumed callers may ask again; those answers are not held any more.
    for (std::coroutine_handle<> caller : std::exchange(m_waiting, {})) {
        caller.resume();
    }
}

QCoro::Task<bool> FakeMediaPlayers::isRunning(QString busName)
{
    m_calls.append(u"isRunning "_s + busName);
    co_await answer();
    co_return player(busName).running;
}

QCoro::Task<bool> FakeMediaPlayers::isPlaying(QString busName)
{
    m_calls.append(u"isPlaying "_s + busName);
    co_await answer();
    const Player current = player(busName);
    co_return current.running&& current.playing;
}

QCoro::Task<bool> FakeMediaPlayers::pause(QString busName)
{
    m_calls.append(u"pause "_s + busName);
    co_await answer();
    if (!player(busName).running) {
        co_return false;
    }
    m_players[busName].playing = false;
    co_return true;
}

QCoro::Task<bool> FakeMediaPlayers::play(QString busName)
{
    m_calls.append(u"play "_s + busName);
    co_await answer();
    if (!player(busName).running) {
        co_return false;
    }
    m_players[busName].playing = true;
    co_return true;
}

QCoro::Task<std::optional<double>> FakeMediaPlayers::volume(QString busName)
{
    m_calls.append(u"volume "_s + busName);
    co_await answer();
    const Player current = player(busName);
    co_return current.running ? current.volume : std::nullopt;
}

QCoro::Task<bool> FakeMediaPlayers::setVolume(QString busName, double volume)
{
    m_calls.append(u"setVolume "_s + busName + u' ' + QString::number(volume));
    co_await answer();
    if (!player(busName).running) {
        co_return false;
    }
    m_players[busName].volume = volume;
    co_return true;
}
