#pragma once

#include "meetings/prompt/MeetingPromptSpec.h"
#include "platform/SharedInstance.h"

#include <QObject>

#include <memory>
#include <optional>

class ScheduledTask;
class Scheduler;

// The one prompt of the meeting features: a new prompt replaces the one on
// screen at once, whose actions (its time-out included) then never run. The
// panel that shows it is not built yet: this controller keeps the prompt, its
// time-out and its answers, and draws nothing. GUI thread only.
class MeetingPromptController final : public QObject, public SharedInstance<MeetingPromptController>
{
    Q_OBJECT

public:
    explicit MeetingPromptController(Scheduler& scheduler, QObject* parent = nullptr);
    ~MeetingPromptController() override;

    // Shows the prompt in place of any other; it is numbered one above the last.
    void show(MeetingPromptSpec spec);
    // Closes the prompt on screen, then runs its primary (true) or second
    // action. Nothing happens without a prompt.
    void answer(bool primary);

    // The prompt on screen.
    const std::optional<MeetingPromptSpec>& spec() const { return m_spec; }
    // Its number, counting every show from 1; none while no prompt is on screen.
    std::optional<quint64> openPrompt() const;

signals:
    // On every change of the prompt on screen.
    void specChanged();

private:
    void close();

    Scheduler& m_scheduler;
    std::optional<MeetingPromptSpec> m_spec;
    quint64 m_shown = 0;
    std::unique_ptr<ScheduledTask> m_timeout;
};
