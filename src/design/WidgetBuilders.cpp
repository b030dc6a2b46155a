/*
 * Makes styled labels, a divider line and a padded box as heap widgets that belong to the parent
 * passed in; with a null parent the caller has to give them an owner.
 */
#include "design/WidgetBuilders.h"

#include "design/ControlPainters.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QLabel>
#include <QVBoxLayout>

namespace WidgetBuilders {

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Left at its default, QLabel guesses the format and would render text that looks like HTML as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setText(text);
    return label;
}

QLabel* detailLabel(const QString& text, const QColor& tint, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    applyTrackedFace(*label, TamsoType::mono(10), 0.8, tint);
    return label;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A plain child widget does not fill its background by itself, so without this the line would
    // not show.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, TamsoPalette::border());
    line->setPalette(colours);
    return line;
}

QWidget* padded(QWidget* content, const QMargins& margins, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    // The layout makes the box the parent of the content, so deleting the box deletes both.
    layout->addWidget(content);
    return box;
}

} // namespace WidgetBuilders
