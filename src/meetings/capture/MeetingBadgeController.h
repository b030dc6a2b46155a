#pragma once

#include "meetings/prompt/FloatingPanel.h"
#include "meetings/prompt/FloatingPanelModel.h"
#include "platform/SharedInstance.h"

#include <functional>
#include <memory>

class PanelWindow;

// The recording badge in the top-right corner while a meeting records: the
// recorder shows it once recording has begun and dismisses it while it stops.
// Besides whether it shows, the badge has no state: it draws the recorder's.
// GUI thread only.
class MeetingBadgeController final : public SharedInstance<MeetingBadgeController>
{
public:
    // Makes the badge's window, on the first show.
    using WindowFactory = std::function<std::unique_ptr<PanelWindow>(FloatingPanelModel&)>;

    struct Dependencies
    {
        WindowFactory makeWindow;
        FloatingPanel::Context context;
    };

    explicit MeetingBadgeController(Dependencies dependencies);
    ~MeetingBadgeController();
    Q_DISABLE_COPY_MOVE(MeetingBadgeController)

    // Brings the badge in, replaying its reveal.
    void show();
    // Starts its hide; the window leaves once it has run, unless shown again.
    void dismiss();

    FloatingPanelModel& model() { return m_model; }
    // The badge's window; none before the first show.
    FloatingPanel* floating() { return m_floating.get(); }

private:
    FloatingPanel& panel();

    Dependencies m_dependencies;
    FloatingPanelModel m_model;
    std::unique_ptr<FloatingPanel> m_floating;
};
