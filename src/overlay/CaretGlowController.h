#pragma once

#include "overlay/CaretGlowModel.h"
#include "platform/Scheduler.h"
#include "platform/SharedInstance.h"

#include <QDateTime>
#include <QPointF>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class CaretLocator;
class Clock;
class CompositingManager;
class PanelWindow;
class ScreenLayout;
class SettingsStore;
struct CaretMark;

// The warm glow over the caret of the field a dictation types into, and the
// microphone chip that pops in once the speaker pauses. The dictation controller
// starts it when a dictation listens, stops it when the dictation ends, and tells
// it when words arrive. Ten times a second it asks the caret locator where the
// caret is and moves, keeps or hides its click-through window. GUI thread only.
class CaretGlowController : public SharedInstance<CaretGlowController>
{
public:
    static constexpr Scheduler::Duration followInterval {100};
    // Words this recent make the bar glow...
    static constexpr int speakingMilliseconds = 600;
    // ...and keep it up instead of the chip.
    static constexpr int activeMilliseconds = 700;
    // The window hides after this long without a usable answer.
    static constexpr int activeAnswerTimeoutMilliseconds = 1200;
    static constexpr int quietAnswerTimeoutMilliseconds = 5000;
    // While quiet, the window moves only to a place this far away, seen on as many ticks in a row.
    static constexpr double restingDistance = 40;
    static constexpr int farTicksToMove = 3;
    static constexpr Scheduler::Duration popInDelay {20};
    static constexpr Scheduler::Duration flashDuration {160};
    static constexpr Scheduler::Duration orderOutDelay {240};
    // The window about a caret: this wide, centred on it, from 5 above its line to
    // 43 below it; about a field, this square on its bottom edge.
    static constexpr int windowWidth = 52;
    static constexpr int caretTopMargin = 5;
    static constexpr int caretExtraHeight = 48;
    static constexpr int fieldChipSize = 52;
    // Room around the glow for its blurred halos (the widest reaches 23
    // points left of the window above): the window is this much larger on
    // every side, and the glow stays where it was.
    static constexpr int haloRoom = 24;
    // The window's size for a glow of `glow`.
    static QSize roomyFrameSize(QSize glow) { return glow + QSize(2 * haloRoom, 2 * haloRoom); }

    struct Dependencies
    {
        const SettingsStore& settings;
        CaretLocator& locator;
        // The application dictated into, after looking at the one in front.
        std::function<std::optional<qint32>()> targetProcessId;
        const ScreenLayout& screens;
        const CompositingManager& compositor;
        std::function<std::unique_ptr<PanelWindow>(CaretGlowModel&)> makeWindow;
        const Clock& clock;
        Scheduler& scheduler;
    };

    explicit CaretGlowController(Dependencies dependencies);
    ~CaretGlowController();
    Q_DISABLE_COPY_MOVE(CaretGlowController)

    // Restarts the glow, with nothing spoken yet, when the settings "overlay.caretGlow"
    // and automatic insertion are both on; otherwise does nothing.
    void start();
    // Fades the content at once and takes the window away 0.24 s later, unless a
    // start came in between.
    void stop();
    bool isRunning() const { return m_isRunning; }

    // Written by the dictation controller whenever the transcript changes.
    const QDateTime& lastSpoke() const { return m_lastSpoke; }
    void setLastSpoke(const QDateTime& moment) { m_lastSpoke = moment; }
    bool hasSpoken() const { return m_hasSpoken; }
    void setHasSpoken(bool spoken) { m_hasSpoken = spoken; }

    CaretGlowModel& model() { return m_model; }
    PanelWindow& window() { return *m_window; }

    // The window's frame for a mark of the locator, in the desktop's coordinates,
    // the halos' room included; coordinates beyond any screen are held within
    // bounds first.
    static QRect frameFor(const CaretMark& mark);

    // Earlier than any moment the clock gives.
    static QDateTime distantPast();

private:
    void follow();
    void show();
    void moveTo(const QRect& frame, const CaretGlowKind& kind);
    // The screen showing the rectangle's centre, else one it reaches within the
    // glow's own size; none for a rectangle off every screen or not a number.
    std::optional<QRect> screenContaining(const QRectF& rect) const;

    Dependencies m_services;
    CaretGlowModel m_model;
    std::unique_ptr<PanelWindow> m_window;
    std::unique_ptr<ScheduledTask> m_timer;
    std::unique_ptr<ScheduledTask> m_orderOut;
    std::unique_ptr<ScheduledTask> m_popIn;
    std::unique_ptr<ScheduledTask> m_flashFade;
    bool m_isRunning = false;
    QDateTime m_lastSpoke = distantPast();
    bool m_hasSpoken = false;
    QDateTime m_lastAnswerAt = distantPast();
    std::optional<QPointF> m_restingOrigin;
    int m_farStreak = 0;
};
