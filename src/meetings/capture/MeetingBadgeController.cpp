/*
 * Makes the badge's floating panel on the first show and keeps it for later ones. The window
 * factory, present() and dismiss() all get the same model, so the window and the panel follow one
 * state.
 */
#include "meetings/capture/MeetingBadgeController.h"

#include "meetings/capture/MeetingBadgeView.h"
#include "meetings/prompt/FloatingPanel.h"
#include "overlay/PanelWindow.h"

MeetingBadgeController::MeetingBadgeController(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
    , m_model(m_dependencies.context.clock)
{
}

MeetingBadgeController::~MeetingBadgeController() = default;

FloatingPanel& MeetingBadgeController::panel()
{
    // The window is given a reference to m_model, which is declared before m_floating and
    // therefore destroyed after it.
    if (!m_floating) {
        m_floating = std::make_unique<FloatingPanel>(FloatingPanel::Dependencies {
            .window = m_dependencies.makeWindow(m_model),
            .size = [] { return MeetingBadgeView::panelSize(); },
            .context = m_dependencies.context,
        });
    }
    return *m_floating;
}

void MeetingBadgeController::show()
{
    panel().present(m_model, FloatingPanel::Placement::TopRight);
}

void MeetingBadgeController::dismiss()
{
    // Before the first show there is nothing to hide.
    if (m_floating)
        m_floating->dismiss(m_model);
}
