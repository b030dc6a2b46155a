#pragma once

#include "core/DictationStatus.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class MeetingRecorder;

// The tray menu as data: its items, their titles and which are shown, from the
// dictation status and the meeting recorder's phase, and what each item does.
// A presenter mirrors it into a real menu. Main thread only.
class StatusMenuModel final : public QObject
{
    Q_OBJECT

public:
    enum class Action {
        ToggleDictation,
        CancelDictation,
        RecordMeeting,
        Meetings,
        History,
        Settings,
        SetupGuide,
        CheckForUpdates,
        Quit,
    };

    struct Item
    {
        enum Kind { Button, Separator };

        Kind kind = Button;
        Action action = Action::ToggleDictation; // buttons only
        QString title;
        // The other platform's symbol name of the item's icon; empty for none.
        QString symbol;
        bool visible = true;
        bool enabled = true;

        friend bool operator==(const Item&, const Item&) = default;
    };

    // What the items that reach beyond the menu call.
    struct Handlers
    {
        std::function<void()> toggleDictation;
        std::function<void()> cancelDictation;
        std::function<void()> showMeetings;
        std::function<void()> showHistory;
        std::function<void()> showSettings;
        std::function<void()> showSetupGuide;
        std::function<void()> checkForUpdates;
        std::function<void()> quit;
        // Whether "Check for updates…" can check: not in a build without an
        // update feed. None counts as yes.
        std::function<bool()> canCheckForUpdates;
    };

    StatusMenuModel(MeetingRecorder& recorder, Handlers handlers, QObject* parent = nullptr);

    const DictationStatus& dictationStatus() const { return m_dictationStatus; }
    // Fed from the dictation controller on every change of its status.
    void setDictationStatus(const DictationStatus& status);

    // Top to bottom, separators included; hidden items are listed too.
    QList<Item> items() const;
    // A dictation is active or the recorder is busy: the tray shows the busy icon.
    bool isActive() const;

    // The user chose the item. Its work runs as a new task from the event loop,
    // which for the record item reads the recorder's phase only then.
    void trigger(Action action);

signals:
    // Titles, visibility or the icon may have changed.
    void changed();

private:
    void run(Action action);

    MeetingRecorder& m_recorder;
    Handlers m_handlers;
    DictationStatus m_dictationStatus;
};
