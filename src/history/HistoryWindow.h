#pragma once

#include "history/HistoryCardContext.h"

#include <QWidget>

#include <functional>
#include <memory>

class Clipboard;
class HistoryCardList;
class IcuDateFormatter;
class HistoryStore;
class HistoryViewModel;
class QLabel;
class QLineEdit;
class TamsoButton;
class TamsoScrambleButton;

// The history window: a header with the search and the count, then either the
// cards of the kept dictations or, when none are kept, a pointer to the
// settings. Closing only hides it; what it shows (search, open naming panel)
// stays for the next opening.
class HistoryWindow final : public QWidget
{
    Q_OBJECT

public:
    struct Dependencies
    {
        HistoryStore& history;
        Clipboard& clipboard;
        const Clock& clock;
        Scheduler& scheduler;
        QRandomGenerator& random;
        // The settings window, made on first use; null when there is none.
        std::function<QWidget*()> settingsWindow;
    };

    static constexpr QSize defaultSize {700, 620};

    explicit HistoryWindow(Dependencies dependencies, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    HistoryViewModel& model() const { return *m_model; }
    QLineEdit* searchField() const { return m_search; }
    QLabel* countLine() const { return m_count; }
    TamsoButton* deleteAllButton() const { return m_deleteAll; }
    // "History could not be saved. …", shown while the last save failed.
    QLabel* saveFailedLine() const { return m_saveFailed; }
    QWidget* emptyState() const { return m_emptyState; }
    TamsoScrambleButton* openSettingsButton() const { return m_openSettings; }
    HistoryCardList* list() const { return m_list; }

    // The empty state's button: the settings window, centred, in front.
    void openSettings();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeEmptyState();
    void followStore();
    void followSaveResult();

    Dependencies m_dependencies;
    std::unique_ptr<IcuDateFormatter> m_dates;
    HistoryViewModel* m_model;
    QLineEdit* m_search = nullptr;
    QLabel* m_count = nullptr;
    TamsoButton* m_deleteAll = nullptr;
    QLabel* m_saveFailed = nullptr;
    QWidget* m_emptyState = nullptr;
    TamsoScrambleButton* m_openSettings = nullptr;
    HistoryCardList* m_list = nullptr;
};
