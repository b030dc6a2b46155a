#pragma once

#include <QScrollArea>

class TamsoScroller;

// The vertical scroll container of the windows: the content fills the width
// (wrapping to it) and scrolls only vertically, on a transparent background,
// beside a TamsoScroller that is always shown. Short content sits at the top.
class TamsoScrollView : public QScrollArea
{
    Q_OBJECT

public:
    explicit TamsoScrollView(QWidget* content = nullptr, QWidget* parent = nullptr);
    ~TamsoScrollView() override;

    QWidget* content() const;
    // Takes `content` in, in place of the one before, which is deleted. The
    // scroll position stays where it is, as far as the new content reaches.
    void setContent(QWidget* content);

private:
    class Document;

    Document* m_document;
    TamsoScroller* m_scroller;
};
