#pragma once

#include <QColor>
#include <QMargins>
#include <QString>

class QLabel;
class QWidget;

// Small builders the windows share.
namespace WidgetBuilders {

// A label that shows its text as it is: never markup, never a link or an image.
QLabel* plainLabel(const QString& text, QWidget* parent);
// A plain label in mono 10, tracked 0.8: counts, dates, "Copied".
QLabel* detailLabel(const QString& text, const QColor& tint, QWidget* parent);
// A hairline across the full width in the border colour.
QWidget* divider(QWidget* parent);
// `content` inside a widget of its own with `margins` around it.
QWidget* padded(QWidget* content, const QMargins& margins, QWidget* parent);

} // namespace WidgetBuilders
