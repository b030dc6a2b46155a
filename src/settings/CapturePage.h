#pragma once

#include <QWidget>

class SettingsView;
class TamsoScrambleButton;
class TamsoSegmentedControl;
class TamsoToggleRow;

// The Capture page: dictating into an app during a call (system audio,
// speakers, a one-press preset) and the local history (on or off, how long it
// keeps transcripts, opening its window). Every control writes the settings
// store at once and shows the store's changes at once, in place.
class CapturePage final : public QWidget
{
    Q_OBJECT

public:
    explicit CapturePage(SettingsView& view, QWidget* parent = nullptr);

    TamsoToggleRow* systemAudioRow() const { return m_systemAudio; }
    TamsoToggleRow* speakersRow() const { return m_speakers; }
    TamsoScrambleButton* meetingDefaultsButton() const { return m_meetingDefaults; }
    TamsoToggleRow* historyRow() const { return m_history; }
    // Present only while history is kept.
    QWidget* retentionRows() const { return m_retentionRows; }
    TamsoSegmentedControl* retentionControl() const { return m_retention; }
    TamsoScrambleButton* openHistoryButton() const { return m_openHistory; }

    // The preset for dictating into a call: system audio and speakers on,
    // nothing typed, history kept, the clean mode. Asks nothing first.
    void useMeetingDefaults();

private:
    QWidget* makeMeetingSection();
    QWidget* makeHistorySection();
    void followHistory();

    SettingsView& m_view;
    TamsoToggleRow* m_systemAudio = nullptr;
    TamsoToggleRow* m_speakers = nullptr;
    TamsoScrambleButton* m_meetingDefaults = nullptr;
    TamsoToggleRow* m_history = nullptr;
    QWidget* m_retentionRows = nullptr;
    TamsoSegmentedControl* m_retention = nullptr;
    TamsoScrambleButton* m_openHistory = nullptr;
};
