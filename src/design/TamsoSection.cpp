/*
 * Builds a card's inner widget once, at construction, and keeps only the layout that later content
 * goes into. makeBody() returns the widget and hands that layout back through its last parameter,
 * so m_content is set by the time GridFrame receives the body, and addContent() can be called once
 * the constructor is done.
 */
#include "design/TamsoSection.h"

#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QWidget* makeBody(const QString& title, const std::optional<QString>& subtitle, QWidget* action, QVBoxLayout*& content)
{
    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(TamsoSection::padding, TamsoSection::padding, TamsoSection::padding,
                              TamsoSection::padding);
    stack->setSpacing(0);

    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(TamsoSection::titleLineSpacing);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(TamsoSection::titleSpacing);
    auto* titleLabel = new QLabel(title);
    // Plain text keeps a title that contains markup from being rendered as rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setFont(TamsoType::display(20));
    setTextColour(*titleLabel, TamsoPalette::ink());
    titles->addWidget(titleLabel);
    if (subtitle) {
        auto* subtitleLabel = new TamsoLabel(*subtitle);
        subtitleLabel->tamsoLeading(13, 1.625);
        setTextColour(*subtitleLabel, TamsoPalette::alpha56());
        titles->addWidget(subtitleLabel);
    }
    // The titles take the spare width, while the action keeps its own and stays level with the
    // first line when the title wraps.
    titleLine->addLayout(titles, 1);
    if (action)
        titleLine->addWidget(action, 0, Qt::AlignTop);
    stack->addLayout(titleLine);
    stack->addSpacing(TamsoSection::titleGap);

    content = new QVBoxLayout;
    content->setSpacing(TamsoSection::contentSpacing);
    stack->addLayout(content);
    // Given more height than it needs, the section keeps its content at the top.
    stack->addStretch();
    return body;
}

} // namespace

TamsoSection::TamsoSection(const QString& title, const std::optional<QString>& subtitle, QWidget* action,
                           QWidget* parent)
    : GridFrame(true, nullptr, parent)
{
    setContent(makeBody(title, subtitle, action, m_content));
}

void TamsoSection::addContent(QWidget* widget)
{
    // The content layout sits before the body's closing stretch, so a widget added later still
    // lands above it.
    m_content->addWidget(widget);
}
