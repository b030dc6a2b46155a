#pragma once

#include "meetings/prompt/FloatingPanel.h"
#include "meetings/prompt/MeetingPromptModel.h"
#include "meetings/prompt/MeetingPromptSpec.h"
#include "platform/SharedInstance.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class PanelWindow;
class ScheduledTask;

// The one prompt of the meeting features, a card at the top centre of the
// screen: a new prompt replaces the one on screen at once, whose actions (its
// time-out included) then never run. There is no queue, no countdown and no
// close button: a prompt closes by an answer, its time-out, a replacement or
// its owner's withdrawal. GUI thread only.
class MeetingPromptController final : public QObject, public SharedInstance<MeetingPromptController>
{
    Q_OBJECT

public:
    // Makes the card's window, on the first show: it shows the model and sends
    // the presses of its buttons to the controller.
    using WindowFactory = std::function<std::unique_ptr<PanelWindow>(MeetingPromptModel&, MeetingPromptController&)>;

    struct Dependencies
    {
        WindowFactory makeWindow;
        FloatingPanel::Context context;
    };

    explicit MeetingPromptController(Dependencies dependencies, QObject* parent = nullptr);
    ~MeetingPromptController() override;

    // Shows the prompt in place of any other; it is numbered one above the last.
    void show(MeetingPromptSpec spec);
    // Closes the prompt on screen, then runs its primary (true) or second
    // action. Nothing happens without a prompt.
    void answer(bool primary);
    // Takes back prompt `number` while it is still on screen: it closes and
    // none of its actions runs. Otherwise nothing happens.
    void withdraw(quint64 number);

    // The prompt on screen.
    const std::optional<MeetingPromptSpec>& spec() const { return m_model.spec(); }
    // Its number, counting every show from 1; none while no prompt is on
    // screen, also while the last one is still hiding.
    std::optional<quint64> openPrompt() const;

    MeetingPromptModel& model() { return m_model; }
    // The card's window; none before the first show.
    FloatingPanel* floating() { return m_floating.get(); }

signals:
    // On every change of the prompt on screen.
    void specChanged();

private:
    FloatingPanel& panel();
    // Clears the prompt and starts hiding the card.
    void close();

    Dependencies m_dependencies;
    MeetingPromptModel m_model;
    std::unique_ptr<FloatingPanel> m_floating;
    quint64 m_shown = 0;
    std::unique_ptr<ScheduledTask> m_timeout;
};
