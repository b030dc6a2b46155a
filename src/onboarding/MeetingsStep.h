#pragma once

#include <QWidget>

class Clock;
class MeetingPromptController;
class MeetingPromptModel;
class MeetingPromptView;
class QRandomGenerator;
class Scheduler;
class SettingsStore;
class TamsoAccountStore;
class TamsoLabel;
class TamsoToggleRow;

// Onboarding's meetings page: the real prompt card on a sample question, for
// show only, and the three meeting switches. The card runs on the page's own
// model: no prompt panel opens, the card takes no clicks, and nothing records.
class MeetingsStep final : public QWidget
{
    Q_OBJECT

public:
    struct Dependencies
    {
        SettingsStore& settings;
        TamsoAccountStore& account;
        // Where the card's buttons would send their answers; they never get a click.
        MeetingPromptController& promptAnswers;
        const Clock& clock;
        Scheduler& scheduler;
        QRandomGenerator& random;
    };

    MeetingsStep(Dependencies dependencies, MeetingPromptModel& promptModel, QWidget* parent = nullptr);

    MeetingPromptView* promptView() const { return m_prompt; }
    TamsoToggleRow* autoDetectRow() const { return m_autoDetect; }
    TamsoToggleRow* recordScreenRow() const { return m_recordScreen; }
    TamsoToggleRow* appointmentsRow() const { return m_appointments; }
    TamsoLabel* notesText() const { return m_notes; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSample();
    void showState();

    SettingsStore& m_settings;
    TamsoAccountStore& m_account;
    const Clock& m_clock;
    MeetingPromptModel& m_promptModel;
    MeetingPromptView* m_prompt = nullptr;
    TamsoToggleRow* m_autoDetect = nullptr;
    TamsoToggleRow* m_recordScreen = nullptr;
    TamsoToggleRow* m_appointments = nullptr;
    TamsoLabel* m_notes = nullptr;
};
