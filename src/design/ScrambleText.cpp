/*
 * Paints a line of text that can dissolve into random characters and settle from the start onward.
 * Turning the trigger on calls scramble(), which splits the text and shows frame 0; each frame
 * then schedules the next until the text is whole. m_text is the real text and m_display what is
 * painted, and sizes come from m_text so that the layout holds still meanwhile. A new text or
 * hiding the widget ends the run at once.
 */
#include "design/ScrambleText.h"

#include "design/TamsoAccessibility.h"
#include "platform/Scheduler.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace {

const QString& scrambleCharacters()
{
    static const QString characters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#%&"_s;
    return characters;
}

// Splits by grapheme, so a letter with its combining accent is replaced and revealed as one. Empty
// text gives an empty list.
QStringList userPerceivedCharacters(const QString& text)
{
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        characters.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return characters;
}

} // namespace

ScrambleText::ScrambleText(const QString& text, bool trigger, Scheduler& scheduler, QRandomGenerator& random,
                           QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_trigger(trigger)
    , m_scheduler(scheduler)
    , m_random(random)
    , m_display(text)
{
    installTamsoAccessibility();
}

ScrambleText::~ScrambleText() = default;

void ScrambleText::setText(const QString& text)
{
    if (text == m_text)
        return;
    // Must come before stopScramble(), which shows m_text.
    m_text = text;
    stopScramble();
    updateGeometry();
    announceNameChange(*this);
}

void ScrambleText::setTrigger(bool trigger)
{
    // Only a change from off to on starts a run; setting true again does not restart it, and
    // turning it off lets it finish.
    const bool turnedOn = trigger && !m_trigger;
    m_trigger = trigger;
    if (turnedOn)
        scramble();
}

QSize ScrambleText::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

QSize ScrambleText::minimumSizeHint() const
{
    return sizeHint();
}

void ScrambleText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // A frame wider than the real text is cut off at the widget's edge.
    painter.setClipRect(rect());
    painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, m_display);
}

void ScrambleText::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Never left on a half-scrambled frame.
    stopScramble();
}

void ScrambleText::scramble()
{
    m_characters = userPerceivedCharacters(m_text);
    showFrame(0);
}

void ScrambleText::showFrame(int frame)
{
    m_frame = frame;
    // Rounds down: a third of the way through, 10 characters have 3 revealed. At the last frame
    // the count equals the size, so nothing random remains.
    const qsizetype revealed = qsizetype(double(m_characters.size()) * frame / double(revealFrames));
    QString display;
    for (qsizetype index = 0; index < m_characters.size(); ++index) {
        const QString& character = m_characters.at(index);
        // Spaces stay in place, which keeps the word lengths recognisable.
        if (character == u" "_s || index < revealed)
            display += character;
        else
            display += scrambleCharacters().at(m_random.bounded(int(scrambleCharacters().size())));
    }
    setDisplay(display);
    scheduleNextFrame();
}

void ScrambleText::scheduleNextFrame()
{
    // One shot per frame, held in m_frameTask so that stopScramble() can drop it. The shot after
    // the last frame only ends the run.
    m_frameTask = m_scheduler.singleShot(frameInterval, [this] {
        if (m_frame < revealFrames) {
            showFrame(m_frame + 1);
            return;
        }
        m_frameTask.reset();
        setDisplay(m_characters.join(QString()));
    });
}

void ScrambleText::stopScramble()
{
    m_frameTask.reset();
    setDisplay(m_text);
}

void ScrambleText::setDisplay(const QString& display)
{
    m_display = display;
    update();
    emit displayChanged();
}
