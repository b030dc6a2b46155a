#pragma once

#include <QWidget>

class QLabel;
class SettingsView;
class TamsoButton;
class TamsoLabel;
class TamsoScrambleButton;
class TamsoToggleRow;

// The Account page: the product's statement with its footnote, the proof
// row, the app's own switches with its version and update check, and the
// link to a Tamso account. Every change of the settings store, the account
// store and the updater is shown at once, in place.
class AccountPage final : public QWidget
{
    Q_OBJECT

public:
    explicit AccountPage(SettingsView& view, QWidget* parent = nullptr);

    // "Version 0.1.0 (57)"; a value the build did not set is written "?".
    static QString versionText(const QString& version, const QString& build);

    TamsoLabel* statementBody() const { return m_statementBody; }
    QLabel* footnoteMark() const { return m_footnoteMark; }
    TamsoLabel* footnote() const { return m_footnote; }
    TamsoToggleRow* launchAtLoginRow() const { return m_launchAtLogin; }
    TamsoToggleRow* startHiddenRow() const { return m_startHidden; }
    TamsoToggleRow* closeMinimisesRow() const { return m_closeMinimises; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* updateLine() const { return m_updateLine; }
    // One of the two is shown: "Update to" once a version is known, else the check.
    TamsoButton* updateButton() const { return m_update; }
    TamsoScrambleButton* checkButton() const { return m_check; }

    // The linked form and the rest, one shown at a time.
    QWidget* linkedForm() const { return m_linkedForm; }
    QWidget* notLinkedForm() const { return m_notLinkedForm; }
    QLabel* email() const { return m_email; }
    TamsoScrambleButton* unlinkButton() const { return m_unlink; }
    TamsoLabel* invitation() const { return m_invitation; }
    TamsoButton* connectButton() const { return m_connect; }
    TamsoScrambleButton* createAccountButton() const { return m_createAccount; }
    // Present only while the account store has a message.
    TamsoLabel* message() const { return m_message; }

    // The window opened fresh: a message an earlier attempt left in the
    // account store (one from onboarding's sign-in) is not this window's and
    // does not show; the next message does.
    void forgetEarlierMessage();

private:
    QWidget* makeStatement();
    QWidget* makeAppSection();
    QWidget* makeAccountSection();
    void followUpdater();
    void followAccount();

    SettingsView& m_view;
    TamsoLabel* m_statementBody = nullptr;
    QLabel* m_footnoteMark = nullptr;
    TamsoLabel* m_footnote = nullptr;
    TamsoToggleRow* m_launchAtLogin = nullptr;
    TamsoToggleRow* m_startHidden = nullptr;
    TamsoToggleRow* m_closeMinimises = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_updateLine = nullptr;
    TamsoButton* m_update = nullptr;
    TamsoScrambleButton* m_check = nullptr;
    QWidget* m_linkedForm = nullptr;
    QWidget* m_notLinkedForm = nullptr;
    QLabel* m_email = nullptr;
    TamsoScrambleButton* m_unlink = nullptr;
    TamsoLabel* m_invitation = nullptr;
    TamsoButton* m_connect = nullptr;
    TamsoScrambleButton* m_createAccount = nullptr;
    TamsoLabel* m_message = nullptr;
    bool m_hidesEarlierMessage = false;
};
