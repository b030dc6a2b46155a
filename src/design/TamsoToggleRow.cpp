/*
 * Places a title, an optional detail and a switch by hand, without a layout. placementFor()
 * derives every rectangle and the total height from a width alone. heightForWidth(), sizeHint()
 * and placeChildren() all go through it, so the height reported to the parent matches where the
 * children end up. The row stores no value of its own: it reads and sets the switch's, and passes
 * the switch's request on as its own signal.
 */
#include "design/TamsoToggleRow.h"

#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoSwitch.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

// Text keeps its colour when the row is disabled.
TamsoLabel* makeText(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new TamsoLabel(text, parent);
    label->setFont(font);
    setTextColour(*label, colour);
    return label;
}

} // namespace

TamsoToggleRow::TamsoToggleRow(const QString& title, const std::optional<QString>& detail, bool isOn, bool enabled,
                               const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_title(makeText(title, TamsoType::sans(13), TamsoPalette::ink(), this))
    , m_switch(new TamsoSwitch(isOn, clock, scheduler, this))
{
    // m_detail stays null without a detail, and the other methods test that pointer to leave it
    // out.
    if (detail)
        m_detail = makeText(*detail, TamsoType::sans(11.5), TamsoPalette::alpha48(), this);
    // The switch carries the row's words for assistive tools.
    m_switch->setAccessibleName(title);
    if (detail)
        m_switch->setAccessibleDescription(*detail);
    connect(m_switch, &TamsoSwitch::toggleRequested, this, &TamsoToggleRow::toggleRequested);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Children inherit the disabled state, so this also stops clicks on the switch and makes it
    // dim itself.
    setEnabled(enabled);
}

bool TamsoToggleRow::isOn() const
{
    return m_switch->isOn();
}

void TamsoToggleRow::setOn(bool on)
{
    m_switch->setOn(on);
}

std::optional<QString> TamsoToggleRow::detail() const
{
    if (!m_detail)
        return std::nullopt;
    return m_detail->text();
}

void TamsoToggleRow::setDetail(const QString& detail)
{
    if (!m_detail)
        return;
    m_detail->setText(detail);
    m_switch->setAccessibleDescription(detail);
    // A longer or shorter detail may wrap to another number of lines, so the parent layout has to
    // ask for the height again.
    updateGeometry();
    // At the same height the texts still move.
    placeChildren();
}

TamsoToggleRow::Placement TamsoToggleRow::placementFor(qreal width) const
{
    const qreal switchWidth = TamsoSwitch::trackWidth;
    const qreal switchHeight = TamsoSwitch::trackHeight;
    // Text, spacing, a spacer of at least its minimum, spacing, switch.
    const qreal textWidth = std::max<qreal>(0, width - 2 * stackSpacing - minimumGap - switchWidth);
    // At a width of 300 the texts get 300 − 28 − 12 − 44 = 216. Labels measure in whole pixels, so
    // a fraction is dropped.
    const qreal titleHeight = m_title->heightForWidth(int(textWidth));
    qreal textHeight = titleHeight;
    if (m_detail)
        textHeight += textSpacing + m_detail->heightForWidth(int(textWidth));

    // The title's first baseline and the switch's baseline guide on one line,
    // to the nearest pixel.
    const qreal titleAscent = QFontMetricsF(m_title->font()).ascent();
    // 22 − 6 = 16 below the switch's top. Whichever side has its baseline higher is moved down: a
    // title ascent of 12 starts the text at 4 and the switch at 0, while an ascent of 20 starts
    // the text at 0 and the switch at 4.
    const qreal switchBaseline = switchHeight - switchBaselineInset;
    const qreal textTop = std::round(std::max<qreal>(0, switchBaseline - titleAscent));
    const qreal switchTop = std::round(std::max<qreal>(0, titleAscent - switchBaseline));

    Placement placement;
    placement.title = QRectF(0, textTop, textWidth, titleHeight);
    if (m_detail)
        placement.detail =
            QRectF(0, textTop + titleHeight + textSpacing, textWidth, textHeight - titleHeight - textSpacing);
    placement.toggle = QRectF(width - switchWidth, switchTop, switchWidth, switchHeight);
    // The lower of the two bottoms counts, so a single short title still leaves room for the whole
    // switch: text from 4 with a height of 17 ends at 21, the switch at 22.
    placement.height = std::max(textTop + textHeight, switchTop + switchHeight);
    return placement;
}

int TamsoToggleRow::heightForWidth(int width) const
{
    // Rounded up, so a fractional last row of pixels is not cut off.
    return int(std::ceil(placementFor(width).height));
}

QSize TamsoToggleRow::sizeHint() const
{
    int textWidth = m_title->sizeHint().width();
    if (m_detail)
        textWidth = std::max(textWidth, m_detail->sizeHint().width());
    // Adds the same 84 that placementFor() takes away, which gives the wider text exactly the
    // width it asked for.
    const int width = textWidth + int(2 * stackSpacing + minimumGap + TamsoSwitch::trackWidth);
    return QSize(width, heightForWidth(width));
}

QSize TamsoToggleRow::minimumSizeHint() const
{
    // At this width, 84, nothing is left for the texts; only the spacing and the switch fit.
    const int width = int(2 * stackSpacing + minimumGap + TamsoSwitch::trackWidth);
    return QSize(width, int(TamsoSwitch::trackHeight));
}

void TamsoToggleRow::resizeEvent(QResizeEvent* event)
{
    placeChildren();
    QWidget::resizeEvent(event);
}

void TamsoToggleRow::placeChildren()
{
    const Placement placement = placementFor(width());
    m_title->setGeometry(placement.title.toRect());
    if (m_detail)
        m_detail->setGeometry(placement.detail.toRect());
    m_switch->setGeometry(placement.toggle.toRect());
}
