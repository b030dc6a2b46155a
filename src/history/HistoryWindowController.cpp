#include "history/HistoryWindowController.h"

#include "app/PlaceholderWindow.h"

using namespace Qt::StringLiterals;

namespace {

HistoryWindowController* sharedController = nullptr;

} // namespace

HistoryWindowController::HistoryWindowController() = default;

HistoryWindowController::~HistoryWindowController()
{
    if (sharedController == this)
        sharedController = nullptr;
}

HistoryWindowController& HistoryWindowController::shared()
{
    Q_ASSERT_X(sharedController, "HistoryWindowController::shared",
               "the composition root has not registered the controller");
    return *sharedController;
}

void HistoryWindowController::setShared(HistoryWindowController* controller)
{
    sharedController = controller;
}

QWidget* HistoryWindowController::window()
{
    if (!m_window)
        m_window = std::make_unique<PlaceholderWindow>(u"History"_s);
    return m_window.get();
}
