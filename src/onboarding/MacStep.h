#pragma once

#include "shortcut/ShortcutRecorder.h"

#include <QWidget>

class Clock;
class GridFrame;
class NoticeRow;
class PermissionRow;
class QRandomGenerator;
class Scheduler;
class SettingsStore;
class TamsoLabel;
class TamsoScrambleButton;

// Onboarding's permissions and shortcut page: the microphone and
// Accessibility ("Check again" under Accessibility's "Allow"), what is lost
// without Accessibility, the shortcut recorder with the failure of the
// shortcut's registration, and the help with its other ways out. It shows the
// state it is given and reports the user's requests; the view decides. Every
// item lies in a gutter as wide as a GridFrame's, so that cards and the rest
// line up.
class MacStep final : public QWidget
{
    Q_OBJECT

public:
    struct State
    {
        bool microphoneGranted = false;
        bool accessibilityGranted = false;
        bool accessibilityRequested = false;
        // Whether the desktop has an accessibility panel to open.
        bool offersAccessibilitySettings = false;
        QString help;
    };

    MacStep(SettingsStore& settings, ShortcutRecorder::Services recorder, const Clock& clock, Scheduler& scheduler,
            QRandomGenerator& random, QWidget* parent = nullptr);

    void showState(const State& state);

    GridFrame* permissionCard() const { return m_permissionCard; }
    PermissionRow* microphoneRow() const { return m_microphone; }
    PermissionRow* accessibilityRow() const { return m_accessibility; }
    NoticeRow* accessibilityNotice() const { return m_accessibilityNotice; }
    GridFrame* shortcutCard() const { return m_shortcutCard; }
    ShortcutRecorder* shortcutRecorder() const { return m_recorder; }
    NoticeRow* shortcutNotice() const { return m_shortcutNotice; }
    TamsoLabel* helpLabel() const { return m_help; }
    QWidget* buttonRow() const { return m_buttons; }
    TamsoScrambleButton* openSettingsButton() const { return m_openSettings; }
    TamsoScrambleButton* checkAgainButton() const { return m_checkAgain; }
    TamsoScrambleButton* restartButton() const { return m_restart; }

signals:
    void microphoneRequested();
    void accessibilityRequested();
    void accessibilitySettingsRequested();
    void checkAgainRequested();
    void restartRequested();

private:
    QWidget* inGutter(QWidget* item);
    GridFrame* makePermissionCard(const Clock& clock, Scheduler& scheduler, QRandomGenerator& random);
    GridFrame* makeShortcutCard(ShortcutRecorder::Services recorder);
    QWidget* makeHelp(const Clock& clock, Scheduler& scheduler, QRandomGenerator& random);
    void followShortcutError();

    SettingsStore& m_settings;
    GridFrame* m_permissionCard = nullptr;
    PermissionRow* m_microphone = nullptr;
    PermissionRow* m_accessibility = nullptr;
    NoticeRow* m_accessibilityNotice = nullptr;
    QWidget* m_accessibilityNoticeItem = nullptr;
    GridFrame* m_shortcutCard = nullptr;
    ShortcutRecorder* m_recorder = nullptr;
    NoticeRow* m_shortcutNotice = nullptr;
    QWidget* m_shortcutNoticeItem = nullptr;
    TamsoLabel* m_help = nullptr;
    QWidget* m_buttons = nullptr;
    TamsoScrambleButton* m_openSettings = nullptr;
    TamsoScrambleButton* m_checkAgain = nullptr;
    TamsoScrambleButton* m_restart = nullptr;
};
