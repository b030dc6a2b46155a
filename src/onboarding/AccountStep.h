#pragma once

#include <QWidget>

class Clock;
class GridFrame;
class QLabel;
class QRandomGenerator;
class QStackedWidget;
class Scheduler;
class SettingsStore;
class TamsoAccountStore;
class TamsoButton;
class TamsoLabel;
class TamsoScrambleButton;

// Onboarding's account page: the linked account with its e-mail, the private
// access this computer already has, or the invitation to link a free account
// or create one. It follows the account store live and owns nothing; linking
// is optional, so the footer moves on from every form.
class AccountStep final : public QWidget
{
    Q_OBJECT

public:
    enum class Form {
        Linked,
        PrivateAccess,
        Invitation,
    };

    AccountStep(SettingsStore& settings, TamsoAccountStore& account, const Clock& clock, Scheduler& scheduler,
                QRandomGenerator& random, QWidget* parent = nullptr);

    // The form the page shows for the account and the settings now.
    Form form() const;

    QWidget* formWidget(Form form) const;
    QLabel* emailLabel() const { return m_email; }
    TamsoLabel* linkedNote() const { return m_linkedNote; }
    TamsoLabel* privateAccessText() const { return m_privateText; }
    TamsoButton* connectButton() const { return m_connect; }
    TamsoScrambleButton* createAccountButton() const { return m_create; }
    TamsoLabel* messageLabel() const { return m_message; }

private:
    QWidget* inGutter(QWidget* item, QWidget* parent);
    QWidget* makeLinked();
    QWidget* makePrivateAccess();
    QWidget* makeInvitation(const Clock& clock, Scheduler& scheduler, QRandomGenerator& random);
    void showState();

    SettingsStore& m_settings;
    TamsoAccountStore& m_account;
    QStackedWidget* m_forms = nullptr;
    QWidget* m_linked = nullptr;
    QWidget* m_private = nullptr;
    QWidget* m_invitation = nullptr;
    QLabel* m_email = nullptr;
    TamsoLabel* m_linkedNote = nullptr;
    TamsoLabel* m_privateText = nullptr;
    TamsoButton* m_connect = nullptr;
    TamsoScrambleButton* m_create = nullptr;
    TamsoLabel* m_message = nullptr;
};
