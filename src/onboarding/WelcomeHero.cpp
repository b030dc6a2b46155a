/*
 * Turns a clock reading into one drawn frame of a looping typing animation. The repeating task
 * that showEvent starts and hideEvent drops merely asks for repaints; paintEvent reads the clock,
 * folds the time into the cycle with phase and lets frame choose the text length, opacities, level
 * and label. No progress is stored between frames, so a late tick skips ahead instead of slowing
 * the animation. The split sentence in m_characters is the state that painting and shownText
 * share.
 */
#include "onboarding/WelcomeHero.h"

#include "core/Graphemes.h"
#include "core/ReferenceDate.h"
#include "design/SoftShadow.h"
#include "design/TamsoAccessibility.h"
#include "design/TamsoMark.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"
#include "onboarding/DemoSentence.h"
#include "onboarding/OnboardingTexts.h"
#include "overlay/CaretStyle.h"
#include "overlay/PixelVoiceGrid.h"
#include "platform/Clock.h"

#include <QFontMetricsF>
#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double squareSide = 7;
constexpr double clusterSpacing = 7;
constexpr double markSize = 16;
constexpr double textSize = 15;
constexpr double textCaretSpacing = 6;
constexpr double haloOpacity = 0.9;
constexpr double haloRadius = 4;

} // namespace

double WelcomeHero::phase(double seconds, double period)
{
    if (!std::isfinite(period) || period <= 0)
        return 0;
    // fmod keeps the sign of seconds and gives NaN for infinite input, which the next check turns
    // into 0. With a period of 7, 15 seconds gives 1, and -1 gives -1, then 6.
    double t = std::fmod(seconds, period);
    if (!std::isfinite(t))
        return 0;
    // Before 2001 the remainder is negative; a tiny one plus the period rounds to the period.
    if (t < 0)
        t += period;
    return t < period ? t : 0;
}

WelcomeHero::Frame WelcomeHero::frame(double t, qsizetype characters)
{
    Frame frame;
    const bool typing = t < typingSeconds;
    // The cast truncates, so a character appears once its whole share of the typing time has
    // passed: at 1.7 of 3.4 seconds, 20 of 40 characters show.
    frame.shown = typing ? qsizetype(std::min(t / typingSeconds, 1.0) * double(characters)) : characters;
    // At fadeSpeed 2 the fade takes half a second: 0.5 at 6.45, 0 from 6.7 on. A longer cycle then
    // shows the caret alone until it wraps.
    if (t > fadeStart)
        frame.opacity = std::max(0.0, 1 - fadeSpeed * (t - fadeStart));
    if (typing) {
        // The unclamped sum can run from -0.1 to 0.9, so it is the lower bound that matters here.
        frame.level = std::clamp(0.4 + 0.3 * std::sin(3.1 * t) + 0.2 * std::sin(7.3 * t), 0.0, 1.0);
        frame.label = OnboardingTexts::listening;
        frame.squareOpacity = 0.55 + 0.45 * std::abs(std::sin(4 * t));
    } else {
        frame.level = std::max(0.0, (std::sin(2 * t) + 1) * 0.12);
        frame.label = OnboardingTexts::ready;
        frame.squareOpacity = 0.3;
    }
    return frame;
}

// The clock and scheduler are kept by reference and must outlive the widget. Setting the empty
// code here gives m_characters its sentence before the first paint.
WelcomeHero::WelcomeHero(const Clock& clock, Scheduler& scheduler, double period, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_period(period)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hideFromAssistiveTools(*this);
    setLanguageCode(QString());
}

WelcomeHero::~WelcomeHero() = default;

void WelcomeHero::setLanguageCode(const QString& code)
{
    // Split once per sentence, not per frame.
    const QString sentence = DemoSentence::lookup(code);
    // The joined characters stand for the current sentence, so two codes with the same sentence
    // cause no new split. The empty check lets the first call through.
    if (!m_characters.isEmpty() && sentence == m_characters.join(QString()))
        return;
    m_characters = Graphemes::split(sentence);
    update();
}

double WelcomeHero::secondsNow() const
{
    return ReferenceDate::secondsTo(m_clock.now());
}

WelcomeHero::Frame WelcomeHero::currentFrame() const
{
    return frame(phase(secondsNow(), m_period), m_characters.size());
}

QString WelcomeHero::shownText() const
{
    return m_characters.first(std::clamp<qsizetype>(currentFrame().shown, 0, m_characters.size())).join(QString());
}

QSize WelcomeHero::sizeHint() const
{
    return QSize(400, minimumSizeHint().height());
}

// The height is the sum paintEvent walks down: 36 of padding, 16 header, 22 grid, 17 caret and two
// gaps of 12 make 115. A row added there must be added here too.
QSize WelcomeHero::minimumSizeHint() const
{
    return QSize(2 * padding, 2 * padding + headerHeight + spacing + gridHeight + spacing + caretSize.height());
}

void WelcomeHero::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_frames)
        m_frames = m_scheduler.repeating(frameInterval, [this] { update(); });
}

void WelcomeHero::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimised or on another desktop as well: nobody sees the frames.
    m_frames.reset();
}

void WelcomeHero::paintEvent(QPaintEvent*)
{
    // One clock reading serves the whole frame. The grid gets the unwrapped seconds, so its time
    // does not jump when the typing cycle restarts.
    const double seconds = secondsNow();
    const Frame now = frame(phase(seconds, m_period), m_characters.size());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = padding;
    const double right = width() - padding;

    // Header: the status on the left, the mark and "ROREV" on the right.
    double y = padding;
    const double middle = y + headerHeight / 2.0;
    painter.save();
    painter.setOpacity(now.squareOpacity);
    painter.fillRect(QRectF(left, middle - squareSide / 2, squareSide, squareSide), TamsoPalette::forest());
    painter.restore();
    const QFont labelFont = TamsoType::sans(12);
    painter.setFont(labelFont);
    painter.setPen(TamsoPalette::alpha56());
    painter.drawText(QRectF(left + squareSide + clusterSpacing, y, right - left, headerHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, now.label.toString());

    const QFont markFont = TamsoType::monoTracked(10, 0.8);
    const QString rorev = OnboardingTexts::rorev.toString();
    const double rorevWidth = QFontMetricsF(markFont).horizontalAdvance(rorev);
    painter.setFont(markFont);
    painter.setPen(TamsoPalette::alpha40());
    painter.drawText(QRectF(right - rorevWidth, y, rorevWidth + 1, headerHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, rorev);
    const double markWidth = markSize * TamsoMark::aspect;
    TamsoMark::paint(
        painter, QRectF(right - rorevWidth - clusterSpacing - markWidth, middle - markSize / 2, markWidth, markSize),
        markSize, TamsoMark::sharedImage());

    // The voice grid, on the same time base as the recording panel's. The full
    // grid stands taller than its band: its middle rows, where the voice
    // shows, fill the band, and nothing reaches into the rows around it.
    y += headerHeight + spacing;
    const QRectF band(left, y, right - left, gridHeight);
    // How far the middle of the centre row lies below the grid's top; moving the grid by half the
    // band less this puts that row at mid-band.
    const double centre =
        PixelVoiceGrid::shape(false).centreRow * PixelVoiceGrid::rowPitch + PixelVoiceGrid::cellSide / 2;
    painter.save();
    painter.setClipRect(band);
    PixelVoiceGrid::paint(painter, band.translated(0, gridHeight / 2.0 - centre), now.level, false, seconds);
    painter.restore();

    // The typed part of the sentence, then the caret with its halo.
    y += gridHeight + spacing;
    const QString typed = m_characters.first(std::clamp<qsizetype>(now.shown, 0, m_characters.size())).join(QString());
    const QFont textFont = TamsoType::sans(textSize);
    // Measured even when the text has faded out, so the caret stays at the sentence's end until
    // the cycle restarts and then returns to the left edge.
    const double typedWidth = typed.isEmpty() ? 0 : QFontMetricsF(textFont).horizontalAdvance(typed);
    if (!typed.isEmpty() && now.opacity > 0) {
        painter.save();
        painter.setOpacity(now.opacity);
        painter.setFont(textFont);
        painter.setPen(TamsoPalette::ink());
        painter.drawText(QRectF(left, y, typedWidth + 2, caretSize.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, typed);
        painter.restore();
    }
    const double caretX = left + typedWidth + (typed.isEmpty() ? 0 : textCaretSpacing);
    const QRectF caret(caretX, y, caretSize.width(), caretSize.height());
    QColor halo = CaretStyle::halo();
    halo.setAlphaF(halo.alphaF() * haloOpacity);
    SoftShadow::paint(painter, caret, 0, halo, haloRadius, QPointF());
    painter.fillRect(caret, CaretStyle::caret());
}
