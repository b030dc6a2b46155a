/*
 * Paints the card from the model's state and turns mouse input into actions. layout() holds the
 * shared geometry: painting, hit testing, tooltips, the drawn region and the menu's anchor work
 * from the rectangles it returns, so they agree on where things sit. Signals from the model and
 * the settings ask for repaints, and drawnRegionChanged goes out as well where the card's outline
 * may change. A click is a press and a release on the same target, which then runs through
 * activate(). Timed work comes from the injected scheduler, and its tasks are held in members.
 */
#include "overlay/DictationOverlayView.h"

#include "core/DictationStatus.h"
#include "core/ReferenceDate.h"
#include "core/SettingsStore.h"
#include "design/ControlPainters.h"
#include "design/TamsoButton.h"
#include "design/TamsoCheckMark.h"
#include "design/TamsoGlyphView.h"
#include "design/TamsoMark.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"
#include "overlay/CardReveal.h"
#include "overlay/OverlayModel.h"
#include "overlay/OverlayTexts.h"
#include "overlay/PixelVoiceGrid.h"
#include "platform/Clock.h"

#include <QActionGroup>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr double rowSpacing = 10;
constexpr double transcriptRowHeight = 32;
constexpr double transcriptPadding = 10;
constexpr double transcriptItemSpacing = 7;
constexpr QSizeF copyButtonSize {24, 28};
constexpr double microphoneRowHeight = 30;
constexpr double microphoneItemSpacing = 8;
// As high as microphoneRowHeight, which lets layout() put the button at the row's top without
// centring it. Change the two together.
constexpr QSizeF closeButtonSize {24, 30};
constexpr double markSize = 18;
constexpr double slide = 18;

const TamsoSolidButtonStyle tryAgainStyle {false, 30, false};

// Measuring and drawing both take the font from here. A different font in one of them would put
// the title's rectangle and its cut out of step with the painted text.
QFont titleFont()
{
    return TamsoType::sans(13);
}

QFont subtitleFont()
{
    return TamsoType::sans(9);
}

QFont modeFont()
{
    return TamsoType::monoTracked(10, 0.8);
}

QFont transcriptFont()
{
    return TamsoType::sans(12);
}

// A message breaks between words, and inside a word longer than its width.
QTextOption messageOption()
{
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

// A 12 by 12 glyph in the 24 by 28 copy button, for example, gets 6 on the left and right and 8
// above and below.
QRectF centredIn(const QRectF& frame, QSizeF size)
{
    return QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// Menus give "&" a meaning; device names are plain text.
QString menuText(QString text)
{
    // "A&B" becomes "A&&B", which a menu shows as "A&B" with no shortcut letter.
    return text.replace(u'&', QLatin1String("&&"));
}

} // namespace

// The model, the settings, the clock and the scheduler are kept as references, so whoever builds
// the view must keep them alive for as long as it exists.
DictationOverlayView::DictationOverlayView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_model(dependencies.model)
    , m_settings(dependencies.settings)
    , m_actions(std::move(dependencies.actions))
    , m_clock(dependencies.clock)
    , m_scheduler(dependencies.scheduler)
    , m_microphones(std::move(dependencies.catalog), dependencies.settings)
    , m_caret(dependencies.clock, dependencies.scheduler, [this] { update(); })
    , m_revealTicker(dependencies.clock, dependencies.scheduler, [this] {
        // Stored before the signal goes out, so that without a compositor a listener asking for
        // drawnRegion() gets the same reveal the coming paint will use.
        m_frameReveal = reveal();
        update();
        emit drawnRegionChanged();
    })
{
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events arrive only while a button is held, and the hover look would
    // not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);

    // reveal() is computed from both the showing flag and the start time, so a change of either
    // has to reach the ticker.
    connect(&m_model, &OverlayModel::isShowingChanged, this, &DictationOverlayView::followReveal);
    connect(&m_model, &OverlayModel::revealStartChanged, this, &DictationOverlayView::followReveal);
    connect(&m_model, &OverlayModel::statusChanged, this, &DictationOverlayView::followStatus);
    connect(&m_model, &OverlayModel::finalTextChanged, this, qOverload<>(&QWidget::update));
    connect(&m_model, &OverlayModel::partialTextChanged, this, qOverload<>(&QWidget::update));
    connect(&m_model, &OverlayModel::modeTitleChanged, this, qOverload<>(&QWidget::update));
    connect(&m_model, &OverlayModel::showSwitchMicChanged, this, &DictationOverlayView::followOffer);
    // The compact layout has other insets and no transcript row, so the card's height changes and
    // not just its contents.
    connect(&m_settings, &SettingsStore::overlayCompactChanged, this, [this] {
        update();
        emit drawnRegionChanged();
    });
    connect(&m_settings, &SettingsStore::preferredInputUIDChanged, this, qOverload<>(&QWidget::update));
    // Takes over the present offer without listing the microphones; the first showEvent() lists
    // them in any case.
    m_lastShowSwitchMic = m_model.showSwitchMic();
    setAccessibleDescription(title(m_model.status()));
    m_caret.setActive(m_model.status().isActive());
}

DictationOverlayView::~DictationOverlayView() = default;

double DictationOverlayView::reveal() const
{
    return CardReveal::progress(m_model.isShowing(), m_model.revealStart(), m_clock.now());
}

// Before the first ticker frame there is no stored value, and the clock's reveal is used even
// without a compositor.
double DictationOverlayView::shownReveal() const
{
    return m_compositing || !m_frameReveal ? reveal() : *m_frameReveal;
}

QString DictationOverlayView::title(const DictationStatus& status)
{
    switch (status.kind()) {
    case DictationStatus::Idle:
        return OverlayTexts::ready.toString();
    case DictationStatus::Preparing:
        return OverlayTexts::connecting.toString();
    case DictationStatus::Listening:
        return OverlayTexts::listening.toString();
    case DictationStatus::Finishing:
        return OverlayTexts::finishing.toString();
    case DictationStatus::Failed:
        return status.message();
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new state is left out above.
    return {};
}

QString DictationOverlayView::displayText(const QString& finalText, const QString& partialText)
{
    // Only the tail can be shown, and an hour's transcript is long: every frame
    // looks at this many code units at most, far more than 120 characters
    // take unless each carries dozens of accents.
    constexpr qsizetype tail = transcriptCharacters * 32;
    // The tail is 120 * 32 = 3840 code units. A partial text of 100 units leaves room for the last
    // 3740 of the final text; a partial text of 3840 or more leaves the final text out altogether.
    QString text =
        partialText.size() >= tail ? partialText.right(tail) : finalText.right(tail - partialText.size()) + partialText;
    // One unit replaces one unit, so the length stays as it was, and the result can be drawn as a
    // single line.
    text.replace(u'\n', u' ');
    // Count what the reader sees as one character: an emoji joined from
    // several, a letter with its accents.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    // Walks back from the end, one reader's character per step, for up to 120 steps. A shorter
    // text stops at position 0 and is returned whole; the position test also keeps an empty text
    // from stepping before its start.
    boundaries.toEnd();
    for (int kept = 0; kept < transcriptCharacters && boundaries.position() > 0; ++kept)
        boundaries.toPreviousBoundary();
    return text.mid(boundaries.position());
}

bool DictationOverlayView::isCopyEnabled() const
{
    // The shown text is empty exactly when both are.
    return !m_model.finalText().isEmpty() || !m_model.partialText().isEmpty();
}

bool DictationOverlayView::isCompact() const
{
    return m_settings.overlayCompact();
}

double DictationOverlayView::gridTime() const
{
    return ReferenceDate::secondsTo(m_clock.now());
}

// Works out the total height first, because the card is centred in the view, and then places the
// rows from the top down. Rectangles of parts that are absent stay null, and the painting code
// reads that as "not there". This runs for each paint and hit test, so it must stay free of side
// effects.
DictationOverlayView::Layout DictationOverlayView::layout(double reveal) const
{
    const bool compact = isCompact();
    const bool offer = m_model.showSwitchMic();
    const double horizontalInset = compact ? 13 : 16;
    const double verticalInset = compact ? 10 : 13;
    const double titleHeight = QFontMetricsF(titleFont()).height();
    const double subtitleHeight = compact ? 0 : 2 + QFontMetricsF(subtitleFont()).height();
    const double headerHeight = std::max(titleHeight + subtitleHeight, markSize);
    const double gridHeight = PixelVoiceGrid::shape(compact).height;

    // With the 10 between rows, the transcript adds 10 + 32 = 42 and the microphone offer 10 + 1 +
    // 10 + 30 = 51. These sums must match the placing further down, or the last row would miss the
    // bottom inset.
    double contentHeight = headerHeight + rowSpacing + gridHeight;
    if (!compact)
        contentHeight += rowSpacing + transcriptRowHeight;
    if (offer)
        contentHeight += rowSpacing + 1 + rowSpacing + microphoneRowHeight;
    const double cardHeight = contentHeight + 2 * verticalInset;
    // A view narrower than its two margins of 24 gives a card of width 0, not a negative one.
    const double cardWidth = std::max(0.0, width() - 2 * margin);

    Layout result;
    result.card = CardReveal::onWholePoints(QRectF(margin, (height() - cardHeight) / 2, cardWidth, cardHeight))
                      .translated(0, CardReveal::slideOffset(slide, reveal, m_compositing));
    const QRectF inner = result.card.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    result.header = QRectF(inner.left(), inner.top(), inner.width(), headerHeight);
    result.grid = QRectF(inner.left(), result.header.bottom() + rowSpacing, inner.width(), gridHeight);
    double bottom = result.grid.bottom();
    // Needs only the header, which is already placed. The answer decides how the rows below are
    // laid out, so it has to come first.
    const bool message = showsMessage(result.header);
    if (message && compact) {
        // No room for a row: the message starts on the title's line, beside
        // the mark, and wraps on over the grid's place.
        result.message =
            QRectF(inner.left(), result.header.top(), inner.width(), result.grid.bottom() - result.header.top());
        // titleRect() reads result.header, so this has to stay after the header is set.
        result.messageBesideMark = titleRect(result).width();
    }
    if (!compact) {
        // The message's row reaches up over the grid's place.
        const QRectF row = message ? QRectF(inner.left(), result.grid.top(), inner.width(),
                                            bottom + rowSpacing + transcriptRowHeight - result.grid.top())
                                   : QRectF(inner.left(), bottom + rowSpacing, inner.width(), transcriptRowHeight);
        result.transcriptRow = row;
        // The row is filled from the right: copy button, caret, then the text in what is left.
        // With the row's right edge at 400 the button starts at 400 - 10 - 24 = 366, and the
        // caret's halo ends 7 before it, at 359.
        result.copyButton = QRectF(QPointF(row.right() - transcriptPadding - copyButtonSize.width(),
                                           row.center().y() - copyButtonSize.height() / 2),
                                   copyButtonSize);
        const double caretWidth = StreamingCaret::haloSize.width();
        result.caretCentre =
            QPointF(result.copyButton.left() - transcriptItemSpacing - caretWidth / 2, row.center().y());
        const double textRight = result.caretCentre.x() - caretWidth / 2 - transcriptItemSpacing;
        result.transcriptText = QRectF(row.left() + transcriptPadding, row.top(),
                                       std::max(0.0, textRight - row.left() - transcriptPadding), row.height());
        if (message) {
            // No caret while failed: the message takes its room too.
            const double right = result.copyButton.left() - transcriptItemSpacing;
            // Half the padding goes above and half below: 5 each, which is why the height loses
            // the full 10.
            result.message = QRectF(row.left() + transcriptPadding, row.top() + transcriptPadding / 2,
                                    std::max(0.0, right - row.left() - transcriptPadding),
                                    std::max(0.0, row.height() - transcriptPadding));
        }
        bottom = row.bottom();
    }
    if (offer) {
        // `bottom` is the grid's lower edge in the compact layout and the transcript row's in the
        // full one, so the offer follows whichever row came last.
        result.rule = QRectF(inner.left(), bottom + rowSpacing, inner.width(), 1);
        const QRectF row(inner.left(), result.rule.bottom() + rowSpacing, inner.width(), microphoneRowHeight);
        result.closeButton = QRectF(QPointF(row.right() - closeButtonSize.width(), row.top()), closeButtonSize);
        // Also placed from the right. "Try again" takes the width its label needs, and the menu
        // gets the rest, down to 0 when there is none.
        const QSizeF tryAgain = tamsoButtonBodySize(tryAgainStyle, OverlayTexts::tryAgain.toString());
        result.tryAgain = QRectF(QPointF(result.closeButton.left() - microphoneItemSpacing - tryAgain.width(),
                                         row.center().y() - tryAgain.height() / 2),
                                 tryAgain);
        result.microphoneMenu =
            QRectF(row.left(), row.top(), std::max(0.0, result.tryAgain.left() - microphoneItemSpacing - row.left()),
                   row.height());
    }
    return result;
}

QRegion DictationOverlayView::drawnRegion() const
{
    // Read once and used twice. reveal() asks the clock on each call, so two reads could pair one
    // moment's card position with another moment's cells.
    const double shown = shownReveal();
    return CardReveal::drawnRegion(layout(shown).card, shown);
}

void DictationOverlayView::setCompositing(bool compositing)
{
    m_compositing = compositing;
    update();
}

void DictationOverlayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPanel(painter, shownReveal());
}

void DictationOverlayView::paintPanel(QPainter& painter, double reveal) const
{
    // The same threshold as in the grid's ticker: below it nothing is painted, and no grid repaint
    // is asked for.
    if (reveal <= 0.001)
        return;
    const Layout at = layout(reveal);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    m_surface.paint(painter, at.card, reveal, m_compositing);

    // The contents fade on their own curve, apart from the surface. Code that dims something
    // further has to multiply this opacity, not overwrite it.
    if (const double content = CardReveal::contentOpacity(reveal); content > 0) {
        painter.setOpacity(content);
        paintHeader(painter, at);
        if (at.message.isNull())
            PixelVoiceGrid::paint(painter, at.grid, m_model.audioLevel(), isCompact(), gridTime());
        if (!at.transcriptRow.isNull())
            paintTranscriptRow(painter, at);
        if (!at.message.isNull())
            paintMessage(painter, at);
        if (!at.rule.isNull())
            paintMicrophoneRow(painter, at);
    }
    painter.restore();
}

QRectF DictationOverlayView::modeRect(const Layout& at) const
{
    // Measured in upper case because paintHeader() draws it so; the title's room and the mark's
    // place are both counted back from this width.
    const double modeWidth = QFontMetricsF(modeFont()).horizontalAdvance(m_model.modeTitle().toUpper());
    return QRectF(at.header.right() - modeWidth, at.header.top(), modeWidth, at.header.height());
}

// Reads nothing of the layout but its header. layout() and showsMessage() rely on that, since they
// call it before the other rectangles exist.
QRectF DictationOverlayView::titleRect(const Layout& at) const
{
    // From the right edge: the mode word, a gap of 7, the mark, a gap of 8, and then the title's
    // end.
    const double markLeft = modeRect(at).left() - 7 - markSize * TamsoMark::aspect;
    const double textWidth = std::max(0.0, markLeft - 8 - at.header.left());
    const double titleHeight = QFontMetricsF(titleFont()).height();
    const double subtitleHeight = isCompact() ? 0 : 2 + QFontMetricsF(subtitleFont()).height();
    // Title and subtitle are centred as one block, so in the compact layout, where the subtitle
    // counts as 0, the title alone sits in the middle.
    const double stackTop = at.header.center().y() - (titleHeight + subtitleHeight) / 2;
    return QRectF(at.header.left(), stackTop, textWidth, titleHeight);
}

// Returns the title unchanged when it fits. Comparing the result with title() is therefore how
// showsMessage() and the tooltip find out that it was cut.
QString DictationOverlayView::shownTitle(const Layout& at) const
{
    return QFontMetricsF(titleFont()).elidedText(title(m_model.status()), Qt::ElideRight, titleRect(at).width());
}

void DictationOverlayView::paintHeader(QPainter& painter, const Layout& at) const
{
    // The mark and the mode word on the right.
    const QRectF mode = modeRect(at);
    const double markWidth = markSize * TamsoMark::aspect;
    // Repeats the sum in titleRect(). If the gap of 7 changes in one place only, the title runs
    // into the mark or stops too early.
    const QRectF markRect(mode.left() - 7 - markWidth, at.header.top(), markWidth, at.header.height());
    TamsoMark::paint(painter, markRect, markSize, TamsoMark::sharedImage());
    painter.setFont(modeFont());
    painter.setPen(TamsoPalette::alpha40());
    painter.drawText(mode, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_model.modeTitle().toUpper());

    // The title, and the subtitle in the full layout, on the left.
    const QRectF titleAt = titleRect(at);
    painter.setFont(titleFont());
    painter.setPen(TamsoPalette::alpha72());
    // The compact card writes a long failure's message from the title's line down instead.
    if (at.message.isNull() || !isCompact())
        painter.drawText(titleAt, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle(at));
    if (!isCompact()) {
        const double subtitleHeight = QFontMetricsF(subtitleFont()).height();
        painter.setFont(subtitleFont());
        painter.setPen(TamsoPalette::alpha32());
        // The 2 between the lines is also counted in layout() and titleRect(), which reserve the
        // height for it.
        painter.drawText(QRectF(titleAt.left(), titleAt.bottom() + 2, titleAt.width(), subtitleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, OverlayTexts::subtitle.toString());
    }
}

void DictationOverlayView::paintTranscriptRow(QPainter& painter, const Layout& at) const
{
    painter.fillRect(at.transcriptRow, withAlpha(TamsoPalette::surface(), 0.66));
    paintHairline(painter, at.transcriptRow, withAlpha(TamsoPalette::forest(), 0.14));

    const QString text = displayText(m_model.finalText(), m_model.partialText());
    const QFont font = transcriptFont();
    painter.setFont(font);
    if (!at.message.isNull()) {
        // The row holds the message instead.
    } else if (text.isEmpty()) {
        painter.setPen(TamsoPalette::alpha32());
        painter.drawText(at.transcriptText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         OverlayTexts::transcriptPlaceholder.toString());
    } else {
        // The newest words stay in view; the head is cut.
        painter.setPen(TamsoPalette::alpha72());
        painter.drawText(at.transcriptText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(text, Qt::ElideLeft, at.transcriptText.width()));
    }

    if (at.message.isNull())
        m_caret.paint(painter, at.caretCentre);

    painter.save();
    // Multiplied into the fade already set: with the contents at 0.5, a disabled button is drawn
    // at 0.5 * 0.28 = 0.14. The save and restore around it keep the dimming off whatever is
    // painted next.
    if (!isCopyEnabled())
        painter.setOpacity(painter.opacity() * disabledCopyOpacity);
    if (m_didCopyTranscript)
        TamsoCheckMark::paint(painter, centredIn(at.copyButton, {12, 12}).topLeft(), 12, TamsoPalette::forest());
    else
        TamsoGlyphView::paint(painter, centredIn(at.copyButton, {13, 13}), TamsoGlyph::Copy, 1.6,
                              TamsoPalette::alpha56());
    painter.restore();
}

void DictationOverlayView::paintMicrophoneRow(QPainter& painter, const Layout& at) const
{
    painter.fillRect(at.rule, TamsoPalette::border());

    const QRectF menu = at.microphoneMenu;
    painter.fillRect(menu, TamsoPalette::surface());
    paintHairline(painter, menu, TamsoPalette::border());
    // The 10 in and 13 wide here, and the chevron's 12 wide and 10 in below, are counted again in
    // microphoneNameRect(). Moving a glyph means changing both.
    const QRectF microphone(menu.left() + 10, menu.center().y() - 6.5, 13, 13);
    TamsoGlyphView::paint(painter, microphone, TamsoGlyph::Microphone, 1.6, TamsoPalette::alpha56());
    const QRectF chevron(menu.right() - 10 - 12, menu.center().y() - 6, 12, 12);
    TamsoGlyphView::paint(painter, chevron, TamsoGlyph::ChevronUpDown, 1.6, TamsoPalette::alpha40());
    const QRectF name = microphoneNameRect(at);
    const QFont font = transcriptFont();
    painter.setFont(font);
    painter.setPen(TamsoPalette::ink());
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(m_microphones.selectedName(), Qt::ElideRight, name.width()));

    const bool hovered = m_hovered == Target::TryAgain;
    // The flag picks the cached picture: 0 for the plain look, 1 for the hovered one. Anything
    // else that changed the button's look would need a cache entry of its own.
    m_tryAgainLayer[hovered].draw(painter, at.tryAgain, 2, 0, [hovered](QPainter& layer, const QRectF& button) {
        const QString label = OverlayTexts::tryAgain.toString();
        paintTamsoButton(layer, button, tryAgainStyle, label, label, hovered ? 1 : 0);
    });

    TamsoGlyphView::paint(painter, centredIn(at.closeButton, {12, 12}), TamsoGlyph::Close, 1.6,
                          TamsoPalette::alpha40());
}

// Takes only the header because layout() calls it halfway through its own work; asking for a full
// layout here would recurse without end.
bool DictationOverlayView::showsMessage(const QRectF& header) const
{
    if (m_model.status().kind() != DictationStatus::Failed)
        return false;
    Layout headerOnly;
    headerOnly.header = header;
    return shownTitle(headerOnly) != title(m_model.status());
}

QFont DictationOverlayView::messageFont(bool compact)
{
    // The compact card holds four lines of this from its title's line down.
    return compact ? TamsoType::sans(11) : transcriptFont();
}

// Measuring and drawing both go through this function, so a message found to fit is broken into
// the same lines when it is painted.
double DictationOverlayView::layOutMessage(QTextLayout& lines, const Layout& at)
{
    lines.setTextOption(messageOption());
    lines.beginLayout();
    double height = 0;
    for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
        // Lines that start beside the mark keep clear of it.
        const bool besideMark = at.messageBesideMark > 0 && at.message.top() + height < at.header.bottom();
        // Decided by where the line starts. With a header 18 high and lines of 14 from its top,
        // the lines at 0 and 14 are narrowed, and the one at 28 gets the full width. The width has
        // to be set before the height is read, since it fixes where the line breaks.
        line.setLineWidth(besideMark ? at.messageBesideMark : at.message.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    lines.endLayout();
    return height;
}

double DictationOverlayView::messageHeight(const QString& text, const Layout& at) const
{
    QTextLayout lines(text, messageFont(isCompact()));
    return layOutMessage(lines, at);
}

QString DictationOverlayView::shownMessage(const Layout& at) const
{
    if (at.message.isNull())
        return {};
    const QString message = title(m_model.status());
    const double room = at.message.height();
    if (messageHeight(message, at) <= room)
        return message;
    // The longest head, whole characters as the reader counts them, that fits
    // with "…" after it. A text from outside is bounded by the service, so the
    // search's few layouts stay cheap.
    QList<qsizetype> cuts;
    // Collects the end of each character. toNextBoundary() returns -1 past the end, which ends the
    // loop, and the last cut is the message's full length.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, message);
    for (qsizetype at = boundaries.toNextBoundary(); at > 0; at = boundaries.toNextBoundary())
        cuts.append(at);
    // Binary search over the number of characters kept: `low` is known to fit (0 is taken as
    // given), and more than `high` is known not to.
    qsizetype low = 0;
    qsizetype high = cuts.size();
    while (low < high) {
        // Rounded up so that the range shrinks each time. With low 2 and high 3 it tries 3;
        // rounding down would try 2 again and, as that fits, loop forever.
        const qsizetype middle = (low + high + 1) / 2;
        // Measured with the "…" on, because that one character can push the text onto a further
        // line. Trimming keeps a space from standing before it.
        const QString head = message.left(cuts[middle - 1]).trimmed() + u'…';
        if (messageHeight(head, at) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    // `low` is a count and the list starts at 0, hence the -1. When not even one character fits,
    // "…" stands alone.
    return (low == 0 ? QString() : message.left(cuts[low - 1]).trimmed()) + u'…';
}

void DictationOverlayView::paintMessage(QPainter& painter, const Layout& at) const
{
    QTextLayout lines(shownMessage(at), messageFont(isCompact()));
    const double height = layOutMessage(lines, at);
    painter.setPen(TamsoPalette::alpha72());
    // In the row, centred as the one line of transcript is; in the compact
    // card, from the title's line down.
    const double top = isCompact() ? at.message.top() : at.message.center().y() - height / 2;
    // The lines were positioned from 0 downwards, so this point shifts the whole block into the
    // message's area.
    lines.draw(&painter, QPointF(at.message.left(), top));
}

QRectF DictationOverlayView::microphoneNameRect(const Layout& at)
{
    const QRectF menu = at.microphoneMenu;
    // Between the microphone glyph (10 in, 13 wide, 8 apart) and the chevron (12 wide, 10 in, 4 apart).
    const double left = menu.left() + 10 + 13 + 8;
    return {left, menu.top(), std::max(0.0, menu.right() - 10 - 12 - 4 - left), menu.height()};
}

// Compares the uncut name with the width it is painted in, and so tells whether the tooltip has
// anything to add.
bool DictationOverlayView::microphoneNameIsCut(const Layout& at) const
{
    return QFontMetricsF(transcriptFont()).horizontalAdvance(m_microphones.selectedName())
           > microphoneNameRect(at).width();
}

void DictationOverlayView::followReveal()
{
    m_revealTicker.follow(m_model.revealStart());
}

void DictationOverlayView::followStatus()
{
    m_caret.setActive(m_model.status().isActive());
    // Screen readers get the whole title, also where the line cuts it.
    setAccessibleDescription(title(m_model.status()));
    update();
}

void DictationOverlayView::followOffer()
{
    const bool offer = m_model.showSwitchMic();
    if (offer && !m_lastShowSwitchMic)
        m_microphones.refresh();
    // Stored on each change, off as well as on, so the next time the offer appears the list is
    // refreshed again.
    m_lastShowSwitchMic = offer;
    update();
    emit drawnRegionChanged();
}

void DictationOverlayView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_listedOnce) {
        m_listedOnce = true;
        m_microphones.refresh();
    }
    // Runs only between show and hide. Each tick repaints just the grid's rectangle, widened to
    // whole pixels, and leaves the rest of the card alone. Assigning the new task lets go of one
    // left from an earlier show.
    m_gridTicker = m_scheduler.repeating(std::chrono::milliseconds(PixelVoiceGrid::frameMilliseconds), [this] {
        if (reveal() > 0.001)
            update(layout(reveal()).grid.toAlignedRect());
    });
}

void DictationOverlayView::hideEvent(QHideEvent* event)
{
    m_gridTicker.reset();
    QWidget::hideEvent(event);
}

void DictationOverlayView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The card takes its width from the view and is centred in its height, so a new size moves its
    // outline.
    emit drawnRegionChanged();
}

DictationOverlayView::Target DictationOverlayView::targetAt(QPointF point) const
{
    // Until the card is whole, nothing on it can be clicked, and a press then starts a drag of the
    // panel instead.
    if (reveal() < 0.999)
        return Target::None;
    // Parts missing from this layout have null rectangles, which contain no point, so the compact
    // card has no copy target and a card without the offer has no microphone targets.
    const Layout at = layout(1);
    if (at.copyButton.contains(point))
        return Target::Copy;
    if (at.microphoneMenu.contains(point))
        return Target::MicrophoneMenu;
    if (at.tryAgain.contains(point))
        return Target::TryAgain;
    if (at.closeButton.contains(point))
        return Target::Close;
    return Target::None;
}

void DictationOverlayView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Kept until the release, where it decides whether the two together make a click.
    m_pressed = targetAt(event->position());
    // The background moves the panel.
    if (m_pressed == Target::None)
        m_dragOffset = event->globalPosition().toPoint() - window()->pos();
}

void DictationOverlayView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragOffset && event->buttons().testFlag(Qt::LeftButton)) {
        // The offset is the pointer's place within the window at the press. Pressed at (500, 300)
        // with the window at (450, 280) it is (50, 20), so moving to (510, 300) puts the window at
        // (460, 280). Hover is left alone during a drag.
        window()->move(event->globalPosition().toPoint() - *m_dragOffset);
        return;
    }
    const Target hovered = targetAt(event->position());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void DictationOverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragOffset.reset();
    // Cleared before the action runs, so no press is left over whatever the action does. Sliding
    // off the target before letting go cancels the click.
    const Target pressed = std::exchange(m_pressed, Target::None);
    if (pressed != Target::None && pressed == targetAt(event->position()))
        activate(pressed);
}

void DictationOverlayView::leaveEvent(QEvent* event)
{
    // No move event comes from outside the view, so a hovered "Try again" would otherwise stay
    // lit.
    m_hovered = Target::None;
    update();
    QWidget::leaveEvent(event);
}

bool DictationOverlayView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The settled layout fits because each branch below also requires a fully built card,
        // through targetAt() or by testing the reveal itself.
        const Layout at = layout(1);
        if (targetAt(help->pos()) == Target::Copy) {
            QToolTip::showText(help->globalPos(), OverlayTexts::copyHelp.toString(), this,
                               at.copyButton.toAlignedRect());
        } else if (targetAt(help->pos()) == Target::MicrophoneMenu && microphoneNameIsCut(at)) {
            // The compact panel has no room for a long name beside "Try again".
            QToolTip::showText(help->globalPos(), m_microphones.selectedName(), this,
                               at.microphoneMenu.toAlignedRect());
        } else if (reveal() >= 0.999 && !at.message.isNull() && at.message.contains(help->pos())
                   && shownMessage(at) != title(m_model.status())) {
            // Only a message from outside can be longer than its area.
            QToolTip::showText(help->globalPos(), title(m_model.status()), this, at.message.toAlignedRect());
        } else if (const QRectF titleAt = titleRect(at);
                   reveal() >= 0.999 && titleAt.contains(help->pos()) && shownTitle(at) != title(m_model.status())) {
            // A message cut to the title's line can still be read whole.
            QToolTip::showText(help->globalPos(), title(m_model.status()), this, titleAt.toAlignedRect());
        } else {
            QToolTip::hideText();
        }
        // Handled here in each case, also when nothing is shown, so the base class does not go on
        // to show a tooltip of its own.
        return true;
    }
    return QWidget::event(event);
}

void DictationOverlayView::activate(Target target)
{
    switch (target) {
    case Target::Copy:
        copyTranscript();
        break;
    case Target::MicrophoneMenu:
        showMicrophoneMenu();
        break;
    case Target::TryAgain:
        // The callbacks may be left empty; calling an empty std::function would throw, so an unset
        // one makes the click do nothing.
        if (m_actions.retryWithSelectedMicrophone)
            m_actions.retryWithSelectedMicrophone();
        break;
    case Target::Close:
        if (m_actions.dismiss)
            m_actions.dismiss();
        break;
    case Target::None:
        break;
    }
}

void DictationOverlayView::copyTranscript()
{
    // While a copy is waiting, further clicks are dropped, so several clicks during one paste lead
    // to one copy.
    if (!isCopyEnabled() || m_pasteWait)
        return;
    // A paste owns the clipboard until it has put the user's contents back.
    if (m_actions.isPasteInFlight && m_actions.isPasteInFlight()) {
        // Looks again every 10 ms until the paste has ended, then finishes the copy without
        // another click. isWaitingToCopy() is true for as long as this task is held.
        m_pasteWait = m_scheduler.repeating(pastePoll, [this] {
            if (m_actions.isPasteInFlight())
                return;
            m_pasteWait.reset();
            finishCopy();
        });
        return;
    }
    finishCopy();
}

void DictationOverlayView::finishCopy()
{
    // The check mark appears only when the action reports success; a failed or unset copy leaves
    // the button as it was.
    if (!m_actions.copyTranscript || !m_actions.copyTranscript())
        return;
    setDidCopyTranscript(true);
    // Drops the resets that have already run, so the list holds pending ones and does not grow
    // with each copy.
    std::erase_if(m_copyResets, [](const auto& task) { return !task->isActive(); });
    // The resets run independently of each other: after copies at 0 s and 0.8 s the first clears
    // the mark at 1.2 s, and the second finds it cleared at 2.0 s.
    m_copyResets.push_back(m_scheduler.singleShot(copiedFor, [this] { setDidCopyTranscript(false); }));
}

void DictationOverlayView::setDidCopyTranscript(bool copied)
{
    m_didCopyTranscript = copied;
    update();
}

void DictationOverlayView::showMicrophoneMenu()
{
    // On the heap because popup() returns at once and the menu outlives this function. It deletes
    // itself on closing, and the view as its parent deletes it if the view goes first.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // An action group is exclusive by default, so one microphone at a time carries the check. The
    // menu owns it, and both go together.
    auto* group = new QActionGroup(menu);
    for (const MicrophoneChoice::Item& item : m_microphones.items()) {
        QAction* action = menu->addAction(menuText(item.name));
        action->setCheckable(true);
        action->setChecked(item.checked);
        group->addAction(action);
        // Copied because the action fires after the loop is over, when a reference to `item` might
        // no longer be good.
        const QString uid = item.uid;
        connect(action, &QAction::triggered, this, [this, uid] { m_microphones.choose(uid); });
    }
    // The menu opens with its top left corner at the lower left of the settled microphone row,
    // given in screen coordinates as popup() expects.
    const QRectF anchor = layout(1).microphoneMenu;
    menu->popup(mapToGlobal(anchor.bottomLeft().toPoint()));
}
