#pragma once

#include "design/GridFrame.h"

#include <optional>

class QLabel;
class QVBoxLayout;
class TamsoLabel;

// A titled card: the title in display 20, an optional wrapping subtitle under
// it, an optional action at the trailing end of the title line, and the
// content stacked below, all 32 in from the card's edges.
class TamsoSection : public GridFrame
{
    Q_OBJECT

public:
    static constexpr int padding = 32;
    static constexpr int titleLineSpacing = 16;
    static constexpr int titleSpacing = 4;
    static constexpr int titleGap = 20;
    static constexpr int contentSpacing = 14;

    // Takes `action` in, when given.
    TamsoSection(const QString& title, const std::optional<QString>& subtitle = {}, QWidget* action = nullptr,
                 QWidget* parent = nullptr);

    // Appends `widget` to the content, full width when it can grow, else at
    // the leading edge.
    void addContent(QWidget* widget);

private:
    QVBoxLayout* m_content;
};
