/*
 * Shows the stored shortcut as key caps and records a new one from raw input. A click starts
 * m_recording, whose recordingChanged signal drives followRecording: it adds or removes the
 * application event filter, starts the fade and refreshes the size. While the filter is on,
 * handleInput and handleKey translate events into codes and flags for m_recording and swallow what
 * it asks to keep. A changed shortcut comes back through the store's signal, and showShortcut
 * rebuilds the caps. The control paints the caps itself, taking size, text and current frame from
 * its ScrambleText children.
 */
#include "shortcut/ShortcutRecorder.h"

#include "core/LinuxDesktopTexts.h"
#include "core/SettingsStore.h"
#include "design/ControlPainters.h"
#include "design/ScrambleText.h"
#include "design/TamsoGrain.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"
#include "platform/KeyDownEvent.h"
#include "platform/KeyboardLayout.h"
#include "platform/NativeInputTranslator.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

const QString ShortcutRecorder::prompt = LinuxDesktopTexts::shortcutPrompt.onLinux.toString();

namespace {

constexpr qreal capFontSize = 12;
constexpr qreal promptFontSize = 11;
constexpr qreal grainOpacity = 0.7;
constexpr auto textFlags = Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine;

QSize roundedUp(const QSizeF& size)
{
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

} // namespace

ShortcutRecorder::ShortcutRecorder(SettingsStore& settings, Services services, QWidget* parent)
    : QAbstractButton(parent)
    , m_settings(settings)
    , m_services(std::move(services))
    , m_recording(settings, m_services.beep)
    , m_recordingAmount(0.0, m_services.clock, m_services.scheduler, [this] { update(); })
{
    // Reachable with Tab, yet a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, &m_recording, &ShortcutRecording::start);
    connect(&m_recording, &ShortcutRecording::recordingChanged, this, &ShortcutRecorder::followRecording);
    connect(&m_settings, &SettingsStore::shortcutChanged, this, &ShortcutRecorder::showShortcut);
    if (m_services.keyboardLayout) {
        connect(m_services.keyboardLayout, &KeyboardLayout::changed, this, &ShortcutRecorder::showShortcut);
    }
    // The signals report later changes only, so the first caps are built here.
    showShortcut();
}

ShortcutRecorder::~ShortcutRecorder()
{
    // Destruction can come in the middle of a recording; the filter and the key watching that
    // followRecording started must then end here.
    if (m_watchingInput) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_services.input.stopWatchingKeys();
    }
}

QStringList ShortcutRecorder::caps() const
{
    QStringList labels;
    for (const ScrambleText* cap : m_caps) {
        // The real label, even while display() shows a scrambled frame.
        labels.append(cap->text());
    }
    return labels;
}

// Lays the caps out as one centred row. Texts 8 and 20 wide give caps of 26 (the minimum, as 8 +
// 14 is only 22) and 34, with the gap 64 in all; in a control 100 by 30 they start at x 18 and 48,
// with y 3.
QList<QRectF> ShortcutRecorder::capRects() const
{
    QList<qreal> widths;
    qreal contentWidth = capSpacing * qreal(std::max<qsizetype>(m_caps.size() - 1, 0));
    for (const ScrambleText* cap : m_caps) {
        widths.append(std::max(capMinimumWidth, cap->sizeHint().width() + 2 * capPadding));
        contentWidth += widths.back();
    }
    QList<QRectF> rects;
    qreal x = (width() - contentWidth) / 2;
    for (const qreal capWidth : widths) {
        rects.append(QRectF(x, (height() - capHeight) / 2, capWidth, capHeight));
        x += capWidth + capSpacing;
    }
    return rects;
}

QSizeF ShortcutRecorder::capsSize() const
{
    const QList<QRectF> rects = capRects();
    // The distance between the outer edges does not depend on the control's present width, so the
    // size hint can be built on capRects. With no caps the minimum width applies.
    const qreal contentWidth = rects.isEmpty() ? 0 : rects.back().right() - rects.front().left();
    return {std::max(minimumControlWidth, contentWidth + 2 * capsPadding), controlHeight};
}

QSizeF ShortcutRecorder::promptSize() const
{
    const QFontMetricsF metrics(TamsoType::mono(promptFontSize));
    return {std::max(minimumControlWidth, metrics.horizontalAdvance(prompt) + 2 * promptPadding), controlHeight};
}

QSize ShortcutRecorder::widestSize() const
{
    const QSizeF caps = capsSize();
    const QSizeF prompt = promptSize();
    return roundedUp(QSizeF(std::max(caps.width(), prompt.width()), std::max(caps.height(), prompt.height())));
}

QSize ShortcutRecorder::sizeHint() const
{
    // Changes at once when recording starts or stops, while the look takes transitionSeconds to
    // fade.
    return roundedUp(isRecording() ? promptSize() : capsSize());
}

QSize ShortcutRecorder::minimumSizeHint() const
{
    return sizeHint();
}

void ShortcutRecorder::showShortcut()
{
    const QStringList parts = m_settings.shortcut().displayParts(m_services.keyboardLayout);
    // The caps are deleted at once and both lists emptied together: m_paintedCaps must keep one
    // entry for each cap, at the same index.
    qDeleteAll(m_caps);
    m_caps.clear();
    m_paintedCaps.clear();
    for (const QString& part : parts) {
        auto* cap = new ScrambleText(part, m_hovering && !isRecording(), m_services.scheduler, m_services.random, this);
        cap->setFont(TamsoType::mono(capFontSize));
        // Lets clicks and hovering over a cap reach the button beneath it.
        cap->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Its frames are drawn by the control, inside the fade between the two looks.
        cap->installEventFilter(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        cap->show();
        m_caps.append(cap);
        m_paintedCaps.append(QString());
    }
    refreshLook();
}

void ShortcutRecorder::refreshLook()
{
    setAccessibleName(isRecording() ? prompt : caps().join(u' '));
    updateGeometry();
    // Needed even though resizeEvent places the caps too: new caps in a control that keeps its
    // size bring no resize.
    placeCaps();
    update();
}

void ShortcutRecorder::placeCaps()
{
    const QList<QRectF> rects = capRects();
    for (qsizetype index = 0; index < m_caps.size(); ++index) {
        const QSize text = m_caps.at(index)->sizeHint();
        const QPointF centre = rects.at(index).center();
        // Whole-point geometry: a text 9 wide centred on 31 would start at 26.5 and is put at 27.
        // paintCaps works from the exact centre instead.
        m_caps.at(index)->setGeometry(QRect(qRound(centre.x() - text.width() / 2.0),
                                            qRound(centre.y() - text.height() / 2.0), text.width(), text.height()));
    }
}

void ShortcutRecorder::followRecording(bool recording)
{
    // Comparing with m_watchingInput keeps starts and stops paired, so a repeated signal neither
    // begins watching twice nor ends it twice.
    if (recording != m_watchingInput) {
        if (recording) {
            QCoreApplication::instance()->installEventFilter(this);
            m_services.input.startWatchingKeys();
        } else {
            QCoreApplication::instance()->removeEventFilter(this);
            m_services.input.stopWatchingKeys();
        }
        m_watchingInput = recording;
    }
    const double target = recording ? 1.0 : 0.0;
    // A fade already heading for this target is left to run rather than started afresh.
    if (m_recordingAmount.target() != target) {
        m_recordingAmount.animateTo(target, EaseOut {transitionSeconds});
    }
    refreshLook();
}

void ShortcutRecorder::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    // The caps are off screen while the prompt shows.
    if (!isRecording()) {
        for (ScrambleText* cap : m_caps) {
            cap->setTrigger(true);
        }
    }
    QAbstractButton::enterEvent(event);
}

void ShortcutRecorder::leaveEvent(QEvent* event)
{
    m_hovering = false;
    // Done while recording too, so that no cap's trigger outlasts the hover.
    for (ScrambleText* cap : m_caps) {
        cap->setTrigger(false);
    }
    QAbstractButton::leaveEvent(event);
}

void ShortcutRecorder::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    // A recording left running off screen would go on swallowing the application's keys with no
    // prompt to show for it.
    if (isRecording()) {
        m_recording.stop();
    }
}

void ShortcutRecorder::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeCaps();
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps a cap from painting itself. Repainting the control also repaints the
    // caps on top of it, so a frame that paintCaps has noted in m_paintedCaps must not ask for
    // another update, or the two would repaint each other without end.
    if (event->type() == QEvent::Paint) {
        for (qsizetype index = 0; index < m_caps.size(); ++index) {
            if (static_cast<QObject*>(m_caps.at(index)) == watched) {
                // A new frame of the scramble: draw it; one already drawn needs nothing.
                if (m_caps.at(index)->display() != m_paintedCaps.at(index)) {
                    update();
                }
                return true;
            }
        }
    }
    // Every input event reaches its window first, and only then the widget in it: the
    // window sees each one once, and what is kept from it reaches no widget.
    if (m_watchingInput && watched->isWindowType()) {
        return handleInput(event);
    }
    return QAbstractButton::eventFilter(watched, event);
}

bool ShortcutRecorder::handleInput(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return handleKey(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    // A press soon after another can be reported as a double click, so both types are offered to
    // the recording.
    case QEvent::MouseButtonDblClick: {
        const std::optional<int> number = m_services.input.buttonNumber(static_cast<QMouseEvent*>(event)->button());
        // A button without a number passes on without the recording being asked.
        return number && m_recording.otherMouseDown(*number) == ShortcutRecording::Disposition::Swallow;
    }
    default:
        return false;
    }
}

// Sorts keys into modifiers, which are reported as flag changes and pass on, and ordinary keys,
// whose presses the recording may swallow.
bool ShortcutRecorder::handleKey(QKeyEvent* event)
{
    const std::optional<quint16> keyCode = m_services.input.macKeyCode(event->nativeScanCode());
    const bool pressed = event->type() == QEvent::KeyPress;
    // X reports a modifier key as a key of its own; here it is only a change of the
    // modifiers, and passes on like one.
    if (const quint64 deviceFlag = keyCode ? ShortcutConfiguration::deviceFlag(*keyCode) : 0; deviceFlag != 0) {
        // A ShortcutOverride comes ahead of the KeyPress for the same stroke, and auto-repeat
        // changes no modifier; counting either would report one press several times.
        if (event->type() != QEvent::ShortcutOverride && !event->isAutoRepeat()) {
            // Must come before flagsChanged reports the release, while heldModifier still names
            // this key: the recording has to know that another key was used during the hold before
            // it judges the modifier as pressed alone.
            if (!pressed && m_recording.heldModifier() == *keyCode
                && m_services.input.otherKeyPressed(event->nativeScanCode(), m_heldSince, event->timestamp())) {
                m_recording.keyTakenElsewhere();
            }
            const quint64 flags = m_services.input.modifierFlags(event->nativeModifiers());
            // X gives the modifier state from just before the event, so the key's own bit is
            // corrected by hand: a press adds the bit not yet there, a release clears the one
            // still set.
            m_recording.flagsChanged(*keyCode, pressed ? flags | deviceFlag : flags & ~deviceFlag);
            // Asked after flagsChanged, which is what makes the recording take this key as held.
            // The time marks the start of the span checked on release.
            if (pressed && m_recording.heldModifier() == *keyCode) {
                m_heldSince = event->timestamp();
            }
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken, so that no shortcut of a window fires before the press reaches us.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        // Without a code no KeyDownEvent can be made, so the recording learns just that some key
        // went down.
        if (!keyCode) {
            return m_recording.unnamedKeyDown() == ShortcutRecording::Disposition::Swallow;
        }
        const KeyDownEvent press {*keyCode, m_services.input.modifierFlags(event->nativeModifiers())};
        return m_recording.keyDown(press) == ShortcutRecording::Disposition::Swallow;
    }
    // Releases of ordinary keys pass on, as presses alone decide.
    default:
        return false;
    }
}

void ShortcutRecorder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // At 0.25 the caps are drawn at 0.75 and the prompt over them at 0.25; at either end just one
    // look is drawn.
    const qreal amount = m_recordingAmount.value();
    if (amount < 1) {
        paintWithGroupOpacity(painter, *this, 1 - amount, [this](QPainter& layer) { paintCaps(layer); });
    }
    if (amount > 0) {
        paintWithGroupOpacity(painter, *this, amount, [this](QPainter& layer) { paintPrompt(layer); });
    }
}

void ShortcutRecorder::paintCaps(QPainter& painter)
{
    const QList<QRectF> rects = capRects();
    painter.setFont(TamsoType::mono(capFontSize));
    for (qsizetype index = 0; index < m_caps.size(); ++index) {
        painter.fillRect(rects.at(index), TamsoPalette::surface());
        paintHairline(painter, rects.at(index), TamsoPalette::alpha20());
        const ScrambleText* cap = m_caps.at(index);
        // In the middle of the cap, to the fraction of a point: the child's whole-point
        // geometry can be half a point off, a device pixel at twice the scale.
        const QSizeF text = cap->sizeHint();
        const QRectF textRect(rects.at(index).center() - QPointF(text.width(), text.height()) / 2, text);
        // Confines the clip to this cap, or the next one would be cut away.
        painter.save();
        // A frame wider than the real text is cut off, as the text itself would be.
        painter.setClipRect(textRect);
        painter.setPen(TamsoPalette::ink());
        painter.drawText(textRect, textFlags, cap->display());
        painter.restore();
        // Tells eventFilter that this frame is on screen.
        m_paintedCaps[index] = cap->display();
    }
}

void ShortcutRecorder::paintPrompt(QPainter& painter)
{
    const QRectF frame = rect();
    painter.fillRect(frame, TamsoPalette::forest());
    TamsoGrain::paintLayer(painter, frame, grainOpacity);
    // Drawn after the grain, so that the edge stays plain forest green.
    paintHairline(painter, frame, TamsoPalette::forest());
    painter.setFont(TamsoType::mono(promptFontSize));
    painter.setPen(Qt::white);
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, prompt);
}
