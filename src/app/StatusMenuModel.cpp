/*
 * Derives the menu from two sources, the stored dictation status and the recorder's live phase;
 * items() builds the list afresh on each call. News from either source emits changed(), upon which
 * a presenter reads items() and isActive() again. In the other direction, trigger() queues the
 * chosen action and run() carries it out, through a handler or, for recording, on the recorder
 * itself.
 */
#include "app/StatusMenuModel.h"

#include "app/MenuTexts.h"
#include "meetings/capture/MeetingRecorder.h"

using namespace Qt::StringLiterals;

namespace {

StatusMenuModel::Item button(StatusMenuModel::Action action, QStringView title, QStringView symbol = {},
                             bool visible = true, bool enabled = true)
{
    return {StatusMenuModel::Item::Button, action, title.toString(), symbol.toString(), visible, enabled};
}

StatusMenuModel::Item separator()
{
    return {StatusMenuModel::Item::Separator, {}, {}, {}, true, true};
}

// An unset handler makes its item do nothing instead of throwing std::bad_function_call.
void call(const std::function<void()>& handler)
{
    if (handler)
        handler();
}

} // namespace

StatusMenuModel::StatusMenuModel(MeetingRecorder& recorder, Handlers handlers, QObject* parent)
    : QObject(parent)
    , m_recorder(recorder)
    , m_handlers(std::move(handlers))
{
    connect(&m_recorder, &MeetingRecorder::phaseChanged, this, &StatusMenuModel::changed);
}

void StatusMenuModel::setDictationStatus(const DictationStatus& status)
{
    m_dictationStatus = status;
    emit changed();
}

// Length and order are the same in every state: without a dictation, Cancel is marked invisible
// rather than left out. TrayMenuPresenter pairs items with its entries by index and depends on
// this.
QList<StatusMenuModel::Item> StatusMenuModel::items() const
{
    using namespace MenuTexts;
    const bool dictating = m_dictationStatus.isActive();
    const bool recording = m_recorder.phase().isBusy();
    const bool canCheck = !m_handlers.canCheckForUpdates || m_handlers.canCheckForUpdates();
    return {
        button(Action::ToggleDictation, dictating ? stopDictation : startDictation),
        button(Action::CancelDictation, cancelDictation, {}, dictating),
        separator(),
        button(Action::RecordMeeting, recording ? stopMeeting : recordMeeting),
        button(Action::Meetings, meetings, meetingsSymbol),
        separator(),
        button(Action::History, history, historySymbol),
        button(Action::Settings, settings, settingsSymbol),
        button(Action::SetupGuide, setupGuide, setupGuideSymbol),
        separator(),
        button(Action::CheckForUpdates, checkForUpdates, {}, true, canCheck),
        separator(),
        button(Action::Quit, quit),
    };
}

bool StatusMenuModel::isActive() const
{
    return m_dictationStatus.isActive() || m_recorder.phase().isBusy();
}

void StatusMenuModel::trigger(Action action)
{
    // Queued even on the same thread, so the menu's own handling returns before the work starts.
    // With this as the context object, the call is dropped if the model is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, action] { run(action); }, Qt::QueuedConnection);
}

void StatusMenuModel::run(Action action)
{
    switch (action) {
    case Action::ToggleDictation:
        return call(m_handlers.toggleDictation);
    case Action::CancelDictation:
        return call(m_handlers.cancelDictation);
    case Action::RecordMeeting:
        // Decided now, not when the item was chosen: a recording that began
        // starting meanwhile is stopped.
        if (m_recorder.phase().isBusy())
            m_recorder.stop();
        else
            m_recorder.start(std::nullopt, u"manual"_s, std::nullopt);
        return;
    case Action::Meetings:
        return call(m_handlers.showMeetings);
    case Action::History:
        return call(m_handlers.showHistory);
    case Action::Settings:
        return call(m_handlers.showSettings);
    case Action::SetupGuide:
        return call(m_handlers.showSetupGuide);
    case Action::CheckForUpdates:
        // Asked again here because the answer may have changed since the item was last drawn as
        // enabled.
        if (m_handlers.canCheckForUpdates && !m_handlers.canCheckForUpdates())
            return;
        return call(m_handlers.checkForUpdates);
    case Action::Quit:
        return call(m_handlers.quit);
    }
}
