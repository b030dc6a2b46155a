/*
 * Keeps a small window at the text caret by polling. start sets a repeating task whose tick,
 * follow, waits for setHasSpoken; after that it updates the model, asks the locator for a mark and
 * either moves the window to frameFor's rectangle or leaves it at rest. show plays the pop-in when
 * the window was hidden. The delayed hide and pop-in check m_isRunning when they fire, since a
 * stop or start may have come in between.
 */
#include "overlay/CaretGlowController.h"

#include "core/ReferenceDate.h"
#include "core/SettingsStore.h"
#include "overlay/CaretLocator.h"
#include "overlay/PanelWindow.h"
#include "platform/Clock.h"
#include "platform/CompositingManager.h"
#include "platform/ScreenLayout.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

// m_model is declared before m_window, so it exists when makeWindow receives it and outlives the
// window. The factory is read from m_services because the parameter has been moved from.
CaretGlowController::CaretGlowController(Dependencies dependencies)
    : m_services(std::move(dependencies))
    , m_window(m_services.makeWindow(m_model))
{
}

CaretGlowController::~CaretGlowController() = default;

void CaretGlowController::start()
{
    if (!m_services.settings.caretGlow() || !m_services.settings.autoInsert())
        return;
    // Clears the previous run but also queues a hide; that finds m_isRunning true again when it
    // fires and leaves the window alone.
    stop();
    m_isRunning = true;
    m_lastSpoke = distantPast();
    m_hasSpoken = false;
    m_restingOrigin.reset();
    m_lastAnswerAt = m_services.clock.now();
    m_timer = m_services.scheduler.repeating(followInterval, [this] { follow(); });
}

void CaretGlowController::stop()
{
    m_isRunning = false;
    m_timer.reset();
    m_model.setPresent(false);
    m_model.setActive(false);
    m_orderOut = m_services.scheduler.singleShot(orderOutDelay, [this] {
        if (!m_isRunning)
            m_window->orderOut();
    });
}

void CaretGlowController::follow()
{
    if (!m_isRunning) {
        m_window->orderOut();
        return;
    }
    if (!m_hasSpoken)
        return;
    const QDateTime now = m_services.clock.now();
    const qint64 quiet = m_lastSpoke.msecsTo(now);
    // From 600 to 700 ms the model is active but no longer speaking: the bar stays up without its
    // glow.
    const bool active = quiet < activeMilliseconds;
    m_model.setSpeaking(quiet < speakingMilliseconds);
    m_model.setActive(active);
    m_model.setPulse((std::sin(2.2 * ReferenceDate::secondsTo(now)) + 1) / 2);

    const auto answer = [&]() -> std::optional<CaretMark> {
        const std::optional<qint32> target = m_services.targetProcessId();
        if (!target)
            return std::nullopt;
        const std::optional<CaretMark> mark = m_services.locator.mark(*target);
        if (!mark || !screenContaining(mark->rect))
            return std::nullopt;
        return mark;
    }();
    if (!answer) {
        // Counted from the last usable answer. Until the limit passes the window keeps its place,
        // so one failed lookup does not make it flicker.
        const qint64 silent = m_lastAnswerAt.msecsTo(now);
        if (silent > (active ? activeAnswerTimeoutMilliseconds : quietAnswerTimeoutMilliseconds))
            m_window->orderOut();
        return;
    }
    m_lastAnswerAt = now;

    const QRect frame = frameFor(*answer);
    const CaretGlowKind kind =
        answer->kind == CaretMark::Kind::caret ? CaretGlowKind::caret(answer->rect.height()) : CaretGlowKind::field();
    // Once the speaker pauses the window rests: small moves of the caret (a
    // re-layout, a blink of the locator) and brief jumps leave it in place.
    if (!active && m_restingOrigin) {
        if (QLineF(*m_restingOrigin, QPointF(frame.topLeft())).length() < restingDistance) {
            m_farStreak = 0;
            show();
            return;
        }
        // The third far tick moves the window, about 0.3 s at this interval, to the place that
        // tick reports.
        if (++m_farStreak < farTicksToMove)
            return;
    }
    moveTo(frame, kind);
}

void CaretGlowController::moveTo(const QRect& frame, const CaretGlowKind& kind)
{
    m_farStreak = 0;
    // Recorded while words arrive too, so a pause rests at the latest place.
    m_restingOrigin = QPointF(frame.topLeft());
    m_model.setKind(kind);
    m_window->setFrame(frame);
    show();
}

void CaretGlowController::show()
{
    if (m_window->isVisible())
        return;
    // The window comes up with its content not yet present; the pop-in 20 ms later changes that
    // while the window is already on screen.
    m_model.setPresent(false);
    m_model.setFlash(0);
    m_window->orderFront(m_services.compositor.isRunning());
    m_popIn = m_services.scheduler.singleShot(popInDelay, [this] {
        if (!m_isRunning)
            return;
        m_model.setPresent(true);
        m_model.setFlash(1.0);
        m_flashFade = m_services.scheduler.singleShot(flashDuration, [this] { m_model.setFlash(0); });
    });
}

namespace {

// Far beyond any screen, and far enough inside int that sums with the glow's
// own sizes never leave it.
constexpr double coordinateLimit = 1 << 28;

int rounded(double value)
{
    // Clamped before rounding, because a double outside int's range cannot be converted to one.
    return qRound(std::clamp(value, -coordinateLimit, coordinateLimit));
}

bool isFinite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
           && std::isfinite(rect.height());
}

// Whether `rect` (possibly of no width) touches `area`, edges included.
bool reaches(const QRectF& rect, const QRectF& area)
{
    // QRectF::intersects is false for a rectangle of no width, which a caret may have, hence the
    // inclusive comparisons below.
    const QRectF r = rect.normalized();
    return r.left() <= area.right() && r.right() >= area.left() && r.top() <= area.bottom() && r.bottom() >= area.top();
}

} // namespace

QRect CaretGlowController::frameFor(const CaretMark& mark)
{
    // The rectangle comes from another application: rounded within bounds.
    const QRectF& r = mark.rect;
    const QMargins room(haloRoom, haloRoom, haloRoom, haloRoom);
    if (mark.kind == CaretMark::Kind::caret) {
        // A caret at 500, 300 and 20 high gives 474, 295, 52 by 68, and with the halo room 450,
        // 271, 100 by 116.
        return QRect(rounded(r.x()) - windowWidth / 2, rounded(r.y()) - caretTopMargin, windowWidth,
                     std::max(0, rounded(r.height())) + caretExtraHeight)
               + room;
    }
    return QRect(rounded(r.center().x()) - fieldChipSize / 2, rounded(r.bottom()) - fieldChipSize / 2, fieldChipSize,
                 fieldChipSize)
           + room;
}

std::optional<QRect> CaretGlowController::screenContaining(const QRectF& rect) const
{
    if (!isFinite(rect))
        return std::nullopt;
    const QList<ScreenGeometry> screens = m_services.screens.screens();
    for (const ScreenGeometry& screen : screens) {
        if (QRectF(screen.frame).adjusted(-1, -1, 1, 1).contains(rect.center()))
            return screen.frame;
    }
    // Off every screen, even by the glow's own size: nothing to show.
    const double margin = std::max({windowWidth, fieldChipSize, caretExtraHeight});
    // The margin comes to 52: a caret 40 points left of a screen still counts, one 60 points away
    // does not.
    for (const ScreenGeometry& screen : screens) {
        if (reaches(rect, QRectF(screen.frame).adjusted(-margin, -margin, margin, margin)))
            return screen.frame;
    }
    return std::nullopt;
}

QDateTime CaretGlowController::distantPast()
{
    // A valid early date, because msecsTo gives 0 for an invalid one, which follow would read as
    // words just spoken.
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}
