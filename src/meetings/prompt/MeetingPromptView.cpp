/*
 * Lays out, paints and animates the prompt card. A new spec reaches followSpec(), which takes over
 * its texts, while a change of the shown flag or the reveal start reaches followReveal(), which
 * feeds the ticker that calls frame(). frame() stores the current reveal, places the button
 * widgets, asks for a repaint and signals the drawn region. Painting, buttons and region take
 * their geometry from placed(), which is layout() plus the card's shift, so they agree on where
 * everything sits.
 */
#include "meetings/prompt/MeetingPromptView.h"

#include "design/SoftShadow.h"
#include "design/TamsoAccessibility.h"
#include "design/TamsoButton.h"
#include "design/TamsoMark.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoType.h"
#include "meetings/prompt/MeetingPromptController.h"
#include "meetings/prompt/MeetingPromptModel.h"
#include "meetings/prompt/MeetingPromptTexts.h"
#include "overlay/CardReveal.h"
#include "platform/Clock.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double horizontalPadding = 16;
constexpr double verticalPadding = 13;
constexpr double rowSpacing = 10;
constexpr double headerSpacing = 8;
constexpr double markSize = 16;
constexpr double buttonSpacing = 8;
constexpr double buttonRowTopInset = 2;
// 416 - 2 * 16 = 384, the width that header, title, detail and button row share. Wrapping and
// eliding use it too, so measured text fits the drawn rectangles.
constexpr double textWidth = MeetingPromptView::cardWidth - 2 * horizontalPadding;
// More than three lines of the card ever show: what lies beyond is never laid out.
constexpr qsizetype longestText = 2000;

const TamsoSolidButtonStyle primaryStyle {.fullWidth = false, .height = 30, .large = false};

QFont brandFont()
{
    return TamsoType::monoTracked(10, 0.8);
}

QFont titleFont()
{
    return TamsoType::display(18);
}

QFont detailFont()
{
    return TamsoType::sans(12);
}

// From the top of one detail line to the top of the next. layout() and paintCard() both use it, so
// the measured height matches the drawn lines.
double detailLinePitch()
{
    return QFontMetricsF(detailFont()).height() + TamsoType::lineSpacing(12, 1.5, TamsoType::sansFamily);
}

QString primaryLabel(const std::optional<MeetingPromptSpec>& spec)
{
    return spec ? spec->primary : MeetingPromptTexts::defaultPrimary.toString();
}

double headerHeight()
{
    return std::max(markSize, QFontMetricsF(brandFont()).height());
}

// The taller of the buttons, the second counting only when the spec has one. The styles must be
// those the constructor gives the two widgets, or the row would be measured for other buttons than
// it holds.
double buttonRowHeight(const std::optional<MeetingPromptSpec>& spec)
{
    double height = tamsoButtonBodySize(primaryStyle, primaryLabel(spec)).height();
    if (spec && spec->secondary) {
        const TamsoButtonStyle quiet = TamsoScrambleButton::buttonStyleFor(TamsoScrambleButton::Style::Quiet);
        height = std::max(height, tamsoButtonBodySize(quiet, *spec->secondary).height());
    }
    return height;
}

} // namespace

MeetingPromptView::MeetingPromptView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_model(dependencies.model)
    , m_answers(dependencies.answers)
    , m_clock(dependencies.clock)
    , m_primary(new TamsoButton(MeetingPromptTexts::defaultPrimary.toString(), primaryStyle, dependencies.clock,
                                dependencies.scheduler, this))
    , m_secondary(new TamsoScrambleButton(QString(), TamsoScrambleButton::Style::Quiet, dependencies.clock,
                                          dependencies.scheduler, dependencies.random, this))
    , m_primaryFade(new QGraphicsOpacityEffect(m_primary))
    , m_secondaryFade(new QGraphicsOpacityEffect(m_secondary))
    , m_revealTicker(dependencies.clock, dependencies.scheduler, [this] { frame(); })
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    m_primary->setFocusPolicy(Qt::NoFocus);
    m_secondary->setFocusPolicy(Qt::NoFocus);
    m_primary->setGraphicsEffect(m_primaryFade);
    m_secondary->setGraphicsEffect(m_secondaryFade);
    // The flag is read at each press, so setForShow() works although it is called after this
    // connection is made.
    connect(m_primary, &QAbstractButton::clicked, this, [this] {
        if (!m_forShow)
            m_answers.answer(true);
    });
    connect(m_secondary, &QAbstractButton::clicked, this, [this] {
        if (!m_forShow)
            m_answers.answer(false);
    });

    connect(&m_model, &MeetingPromptModel::specChanged, this, &MeetingPromptView::followSpec);
    connect(&m_model, &FloatingPanelModel::isShowingChanged, this, &MeetingPromptView::followReveal);
    connect(&m_model, &FloatingPanelModel::revealStartChanged, this, &MeetingPromptView::followReveal);
    // The controller sets the first spec before it makes the window, so that signal has passed by
    // now and the model has to be read once here.
    followSpec();
    frame();
}

MeetingPromptView::~MeetingPromptView() = default;

void MeetingPromptView::setForShow()
{
    m_forShow = true;
    // This stops only the mouse. A click triggered in another way is stopped by the m_forShow
    // check in the click handlers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hideFromAssistiveTools(*this);
    hideFromAssistiveTools(*m_primary);
    hideFromAssistiveTools(*m_secondary);
}

// Measured with the card fully revealed and rounded up, so no fraction of a pixel is lost. A card
// ending at 180.5 needs 192.5 with the inset and gets 193; one ending at 150 needs 162 and gets
// the smallest height, 168.
QSize MeetingPromptView::panelSize(const std::optional<MeetingPromptSpec>& spec)
{
    const Layout at = layout(spec, 1);
    return QSize(panelWidth, std::max(smallestPanelHeight, int(std::ceil(at.card.bottom() + inset))));
}

MeetingPromptView::Layout MeetingPromptView::layout(const std::optional<MeetingPromptSpec>& spec, double reveal,
                                                    bool compositing)
{
    const double detailHeight = [&] {
        const qsizetype lines = spec ? detailLines(spec->detail).size() : 0;
        if (lines == 0)
            return 0.0;
        // The pitch includes the spacing after a line, and the last line has none. With a height
        // of 15 and a spacing of 3, three lines take 3 * 18 - 3 = 51.
        return lines * detailLinePitch() - TamsoType::lineSpacing(12, 1.5, TamsoType::sansFamily);
    }();
    const double titleHeight = QFontMetricsF(titleFont()).height();
    const double rowHeight = buttonRowHeight(spec);
    // The sum has to follow the rows placed below, gap for gap. Without detail, both its height
    // and the gap after it drop out.
    const double cardHeight = verticalPadding + headerHeight() + rowSpacing + titleHeight + rowSpacing
                              + (detailHeight > 0 ? detailHeight + rowSpacing : 0) + buttonRowTopInset + rowHeight
                              + verticalPadding;

    Layout at;
    // The slide moves the card rectangle first. The rows below are measured from it and so move
    // along.
    at.card = CardReveal::onWholePoints(QRectF(inset, inset, cardWidth, cardHeight))
                  .translated(0, CardReveal::slideOffset(slide, reveal, compositing));
    const double left = at.card.left() + horizontalPadding;
    at.header = QRectF(left, at.card.top() + verticalPadding, textWidth, headerHeight());
    at.title = QRectF(left, at.header.bottom() + rowSpacing, textWidth, titleHeight);
    at.detail = QRectF(left, at.title.bottom() + rowSpacing, textWidth, detailHeight);
    // An empty detail still has its rectangle one gap below the title, so its top is where the
    // button row begins, and no second gap is added.
    const double rowTop = (detailHeight > 0 ? at.detail.bottom() + rowSpacing : at.detail.top()) + buttonRowTopInset;
    at.buttonRow = QRectF(left, rowTop, textWidth, rowHeight);
    return at;
}

QString MeetingPromptView::shownTitle(const QString& title)
{
    return QFontMetricsF(titleFont()).elidedText(title.left(longestText), Qt::ElideRight, textWidth);
}

// Gives the lines one by one because paintCard() draws each as a single line and layout() counts
// them for the card's height. There are at most detailLineLimit of them, and none for an empty
// detail.
QStringList MeetingPromptView::detailLines(const QString& detail)
{
    if (detail.isEmpty())
        return {};
    QString text = detail.left(longestText);
    // A line break in the detail starts a new line of the card.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Comes after the replacement of the pair: done first, it would turn one "\r\n" into two
    // breaks with an empty line between them.
    text.replace(u'\r', u'\n');
    // QTextLayout starts a new line at this separator, not at a plain newline character.
    text.replace(u'\n', QChar::LineSeparator);
    const QFont font = detailFont();
    QTextLayout lines(text, font);
    QTextOption option;
    // A word wider than the card, such as a long link, is broken inside instead of running past
    // the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lines.setTextOption(option);
    QStringList result;
    lines.beginLayout();
    for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
        line.setLineWidth(textWidth);
        // With a limit of 3 this is reached once two lines are stored. The rest of the text, not
        // just this line, goes into the third, its breaks turned into spaces: four lines "a", "b",
        // "c", "d" become "a", "b" and "c d".
        if (result.size() == detailLineLimit - 1) {
            // The last line there is room for takes the rest, cut at its end.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, u' ');
            result << QFontMetricsF(font).elidedText(rest.trimmed(), Qt::ElideRight, textWidth);
            break;
        }
        // The range can include the separator that ended the line and the space it wrapped at, and
        // neither is drawn. A blank line stays as an empty string and so keeps its height.
        QString shown = text.mid(line.textStart(), line.textLength());
        shown.remove(QChar::LineSeparator);
        result << shown.trimmed();
    }
    lines.endLayout();
    return result;
}

double MeetingPromptView::reveal() const
{
    return CardReveal::progress(m_model.isShowing(), m_model.revealStart(), m_clock.now());
}

double MeetingPromptView::shownReveal() const
{
    return m_compositing || !m_frameReveal ? reveal() : *m_frameReveal;
}

QRegion MeetingPromptView::drawnRegion() const
{
    // Read once for both uses: with a compositor each call asks the clock again, and the card's
    // place and its cells could come from two moments.
    const double shown = shownReveal();
    return CardReveal::drawnRegion(placed(shown).card, shown);
}

void MeetingPromptView::setCompositing(bool compositing)
{
    m_compositing = compositing;
    update();
}

void MeetingPromptView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCard(painter, shownReveal());
}

void MeetingPromptView::paintCard(QPainter& painter, double reveal) const
{
    if (reveal <= 0.001)
        return;
    const Layout at = placed(reveal);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted before the opacity is set, as the surface handles the reveal itself. The opacity
    // below applies to the mark and the texts.
    m_surface.paint(painter, at.card, reveal, m_compositing);

    if (const double content = CardReveal::contentOpacity(reveal); content > 0) {
        painter.setOpacity(content);
        const double markWidth = markSize * TamsoMark::aspect;
        const QRectF mark(at.header.left(), at.header.top(), markWidth, at.header.height());
        TamsoMark::paint(painter, mark, markSize, TamsoMark::sharedImage());
        painter.setFont(brandFont());
        painter.setPen(TamsoPalette::alpha40());
        painter.drawText(QRectF(mark.right() + headerSpacing, at.header.top(),
                                at.header.right() - mark.right() - headerSpacing, at.header.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, MeetingPromptTexts::brand.toString());

        painter.setFont(titleFont());
        painter.setPen(TamsoPalette::ink());
        // Taken from m_shown, because the model's spec is already empty while the card hides.
        painter.drawText(at.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         shownTitle(m_shown ? m_shown->title : QString()));

        painter.setFont(detailFont());
        painter.setPen(TamsoPalette::alpha56());
        const double lineHeight = QFontMetricsF(detailFont()).height();
        const double pitch = detailLinePitch();
        for (qsizetype index = 0; index < m_detailLines.size(); ++index) {
            const QRectF line(at.detail.left(), at.detail.top() + index * pitch, at.detail.width(), lineHeight);
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_detailLines[index]);
        }
    }
    painter.restore();
}

void MeetingPromptView::followSpec()
{
    // While the card hides it keeps what it asked, fading out with it.
    if (!m_model.spec() && m_shown)
        return;
    // Past the check above, m_shown is replaced but never emptied again, so it is empty only until
    // the first prompt.
    m_shown = m_model.spec();
    // Wrapped once per prompt for painting. layout() wraps the detail again on its own, since it
    // also serves specs that no view shows.
    m_detailLines = m_shown ? detailLines(m_shown->detail) : QStringList();
    m_primary->setText(primaryLabel(m_shown));
    const bool second = m_shown && m_shown->secondary;
    m_secondary->setTitle(second ? *m_shown->secondary : QString());
    // placeButtons() skips a second button that is not wanted, so one left over from the previous
    // prompt has to be hidden here.
    m_secondary->setVisible(second);
    frame();
}

void MeetingPromptView::followReveal()
{
    m_revealTicker.follow(m_model.revealStart());
}

void MeetingPromptView::frame()
{
    // Stored first, because without a compositor the repaint and the listeners of the signal below
    // read this value through shownReveal().
    m_frameReveal = reveal();
    placeButtons(*m_frameReveal);
    update();
    emit drawnRegionChanged();
}

MeetingPromptView::Layout MeetingPromptView::placed(double reveal) const
{
    // Built from m_shown and not from the model, so the card keeps its size and rows while it
    // hides.
    Layout at = layout(m_shown, reveal, m_compositing);
    for (QRectF* part : {&at.card, &at.header, &at.title, &at.detail, &at.buttonRow})
        part->translate(m_cardShift);
    return at;
}

// Only the card's size is used here. Its position comes from keepWholeShadow(), which has to be
// called on the view for the shadow to fit this size.
QSize MeetingPromptView::sizeWithWholeShadow(const std::optional<MeetingPromptSpec>& spec)
{
    const QRectF card = layout(spec, 1).card;
    const QMarginsF reach = SoftShadow::reach(shadow.radius, shadow.offset);
    return QSize(int(std::ceil(reach.left() + card.width() + reach.right())),
                 int(std::ceil(reach.top() + card.height() + reach.bottom())));
}

void MeetingPromptView::keepWholeShadow()
{
    const QMarginsF reach = SoftShadow::reach(shadow.radius, shadow.offset);
    // layout() puts the card one inset from the corner, and the shift makes that the shadow's
    // reach. With a reach of 30 on the left it is 30 - 12 = 18.
    m_cardShift = QPointF(reach.left() - inset, reach.top() - inset);
    frame();
}

void MeetingPromptView::placeButtons(double reveal)
{
    const Layout at = placed(reveal);
    const double content = CardReveal::contentOpacity(reveal);
    double left = at.buttonRow.left();
    for (TamsoButton* button : {static_cast<TamsoButton*>(m_primary), static_cast<TamsoButton*>(m_secondary)}) {
        const bool wanted = button == m_primary || (m_shown && m_shown->secondary);
        if (!wanted)
            continue;
        // The label can change with each prompt, so the size is taken anew before the body is
        // measured.
        button->resize(button->sizeHint());
        const QRectF body = button->bodyRect();
        const QPointF bodyAt(left, at.buttonRow.center().y() - body.height() / 2);
        // The visible body may sit inside a larger widget, so the widget is moved back by the
        // body's offset. For a body due at x = 28 that starts 4 inside its widget, the widget goes
        // to 24.
        button->move((bodyAt - body.topLeft()).toPoint());
        // Advances by the body and not the widget, so the visible gap is 8: after a body of 60 at
        // x = 28 the next begins at 96.
        left += body.width() + buttonSpacing;
        // A hidden button takes no clicks, so none can be pressed before the content begins to
        // appear or after it has faded out.
        button->setVisible(content > 0);
        auto* fade = button == m_primary ? m_primaryFade : m_secondaryFade;
        // Drawn through an offscreen copy only while it fades.
        fade->setEnabled(content < 1);
        fade->setOpacity(content);
    }
}
