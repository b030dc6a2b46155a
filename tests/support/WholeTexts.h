#pragma once

#include "design/ClampedPlainText.h"
#include "design/ElidedLabel.h"
#include "design/TamsoButton.h"
#include "design/TamsoHeadline.h"
#include "design/TamsoLabel.h"
#include "design/TamsoType.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

#include <cmath>

// What a user cannot read whole in a window as it stands: every visible text
// widget's text needs no more height than it has at its width, and no
// ancestor clips it but a scrolled page, which scrolling reveals; where the
// page must keep whole lines at rest, its edges cut no line. A one-line text
// elided on purpose counts as whole when its whole text is its tooltip and its
// accessible description. One line per cut text.
namespace WholeTexts {

namespace detail {

using namespace Qt::StringLiterals;

// Half a pixel for rounding between the layout's reals and the widgets' integers.
constexpr double slack = 0.5;

struct Need
{
    QString text;
    double width = 0;
    double height = 0;
    // Where lines start, from the top, and how high one is.
    double firstLine = 0;
    double pitch = 0;
    double lineHeight = 0;
    bool known = false;
};

inline QString quoted(const QString& text)
{
    const QString line = QString(text).replace(u'\n', u' ');
    return u'"' + (line.size() > 60 ? line.left(59) + u'…' : line) + u'"';
}

inline Need needOf(QWidget& widget, QStringList& cuts)
{
    Need need;
    const QFontMetricsF metrics(widget.font());
    need.pitch = metrics.lineSpacing();
    need.lineHeight = metrics.height();
    need.width = widget.width();
    if (auto* elided = qobject_cast<ElidedLabel*>(&widget)) {
        need.text = elided->fullText();
        if (elided->text() != elided->fullText()
            && (elided->toolTip() != need.text || elided->accessibleDescription() != need.text)) {
            cuts.append(u"elided without its whole text as tooltip and description: "_s + quoted(need.text));
        }
        need.height = metrics.height();
        need.known = true;
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return need;
        need.text = label->text();
        const QSize hint = label->sizeHint();
        if (label->wordWrap()) {
            need.height = label->heightForWidth(label->width());
        } else {
            need.height = hint.height();
            need.width = hint.width();
        }
        const Qt::Alignment alignment = label->alignment();
        if (alignment & Qt::AlignVCenter)
            need.firstLine = (label->height() - need.height) / 2;
        else if (alignment & Qt::AlignBottom)
            need.firstLine = label->height() - need.height;
        need.known = true;
    } else if (auto* tamso = qobject_cast<TamsoLabel*>(&widget)) {
        need.text = tamso->text();
        // A label that shows its tail needs the height of the lines it shows.
        need.height = tamso->showsTail() ? std::min(tamso->heightForWidth(tamso->width()), tamso->height())
                                         : tamso->heightForWidth(tamso->width());
        need.pitch += tamso->lineSpacing();
        need.known = !need.text.isEmpty();
    } else if (auto* headline = qobject_cast<TamsoHeadline*>(&widget)) {
        need.text = headline->text();
        need.height =
            headline->hasHeightForWidth() ? headline->heightForWidth(headline->width()) : headline->sizeHint().height();
        // A headline is read whole or not at all.
        need.pitch = 0;
        need.known = !need.text.isEmpty();
    } else if (auto* button = qobject_cast<TamsoButton*>(&widget)) {
        need.text = button->text();
        need.width = button->sizeHint().width();
        need.height = button->height();
        need.known = !need.text.isEmpty();
    } else if (auto* plain = qobject_cast<ClampedPlainText*>(&widget)) {
        // Its line limit is its own; what it shows must fit.
        need.text = plain->text();
        // The spacing after the last line is not the text's.
        const ClampedPlainText::Style& style = plain->style();
        need.height = plain->document()->size().height() + 2 * plain->frameWidth()
                      - TamsoType::lineSpacing(style.size, style.lineRatio, TamsoType::sansFamily);
        need.pitch = 0;
        need.known = !need.text.isEmpty();
    }
    return need;
}

// Whether a cut at `y` (from the widget's top) goes through a line.
inline bool cutsALine(const Need& need, double y)
{
    if (need.pitch <= 0)
        return true;
    const double into = std::fmod(y - need.firstLine, need.pitch);
    return y > need.firstLine + slack && into > slack && into < need.lineHeight - slack;
}

} // namespace detail

enum class ScrollEdges { MayCutLines, KeepLinesWhole };

inline QStringList cuts(QWidget& window, ScrollEdges edges = ScrollEdges::MayCutLines)
{
    using namespace detail;
    using namespace Qt::StringLiterals;
    QStringList found;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->width() <= 0)
            continue;
        const Need need = needOf(*widget, found);
        if (!need.known)
            continue;
        const QString name = QString::fromLatin1(widget->metaObject()->className()) + u' ' + quoted(need.text);
        if (need.height > widget->height() + slack) {
            found.append(name + u" needs %1 high, has %2"_s.arg(need.height).arg(widget->height()));
            continue;
        }
        if (need.width > widget->width() + slack) {
            found.append(name + u" needs %1 wide, has %2"_s.arg(need.width).arg(widget->width()));
            continue;
        }
        // What the ancestors leave of the text, in the widget's coordinates.
        const QRectF text(0, std::max(0.0, need.firstLine), std::min<double>(need.width, widget->width()), need.height);
        for (QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            const QRectF clip(widget->mapFrom(ancestor, QPoint(0, 0)), QSizeF(ancestor->size()));
            const auto* area = qobject_cast<QAbstractScrollArea*>(ancestor->parentWidget());
            const bool scrolls = area && area->viewport() == ancestor;
            if (clip.contains(text.adjusted(slack, slack, -slack, -slack)))
                continue;
            if (scrolls && (clip.top() >= text.bottom() || clip.bottom() <= text.top()))
                break;
            if (scrolls && clip.left() <= text.left() + slack && clip.right() >= text.right() - slack
                && (edges == ScrollEdges::MayCutLines || clip.top() > text.top() + slack))
                break;
            if (scrolls && clip.left() <= text.left() + slack && clip.right() >= text.right() - slack
                && !(clip.top() > text.top() + slack && cutsALine(need, clip.top()))
                && !(clip.bottom() < text.bottom() - slack && cutsALine(need, clip.bottom()))) {
                continue;
            }
            found.append(
                name
                + u" is cut by %1 (%2 of %3 shows)"_s.arg(QString::fromLatin1(ancestor->metaObject()->className()))
                      .arg(clip.intersected(text).height())
                      .arg(text.height()));
            break;
        }
    }
    return found;
}

} // namespace WholeTexts
