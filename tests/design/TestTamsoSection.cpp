/*
 * Builds sections from children of known size and measures the gaps between them. layOut() gives
 * the section exactly the height it asks for at a width, so no spare height is spread into the
 * gaps, and in() brings each child into the section's coordinates. Distances to the outside are
 * taken from frameRect(), the card, and not from the widget's own edge. The bundled fonts are
 * registered first because heights depend on them.
 */
#include "TestMain.h"
#include "design/FontRegistrar.h"
#include "design/GridFrame.h"
#include "design/TamsoLabel.h"
#include "design/TamsoSection.h"
#include "design/TamsoType.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QWidget* block(int width, int height)
{
    auto* widget = new QWidget;
    widget->setFixedSize(width, height);
    return widget;
}

// Unlike block(), this can grow sideways, which shows whether the section offers its full width.
QWidget* stretching(int height)
{
    auto* widget = new QWidget;
    widget->setFixedHeight(height);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return widget;
}

void layOut(QWidget& section, int width)
{
    section.resize(width, section.heightForWidth(width));
    // Showing the widget activates its layout, so the children have their final geometry from here
    // on.
    section.show();
}

QRect in(const QWidget& section, const QWidget& child)
{
    // geometry() would be relative to the direct parent, which need not be the section.
    return QRect(child.mapTo(&section, QPoint(0, 0)), child.size());
}

} // namespace

class TestTamsoSection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR)); }

    void titleThenTwentyThenContent()
    {
        TamsoSection section(u"Dictation"_s);
        QWidget* first = stretching(30);
        QWidget* second = block(80, 20);
        section.addContent(first);
        section.addContent(second);
        layOut(section, 500);

        const QRect card = section.frameRect();
        const auto* title = section.findChild<QLabel*>();
        QCOMPARE(title->text(), u"Dictation"_s);
        QCOMPARE(title->font(), TamsoType::display(20));
        const QRect titleRect = in(section, *title);
        QCOMPARE(titleRect.topLeft(), card.topLeft() + QPoint(32, 32));
        // Without a subtitle there must be no label at all, as even an empty one could take up
        // room below the title.
        QVERIFY(section.findChild<TamsoLabel*>() == nullptr);

        // 32 in from the card; 14 between the pieces of content, which fill
        // the width when they can grow and keep to the leading edge otherwise.
        const QRect firstRect = in(section, *first);
        const QRect secondRect = in(section, *second);
        // bottom() is the last row inside, so one is added to reach the edge: a title ending in
        // row 59 puts the content at 59 + 1 + 20 = 80.
        QCOMPARE(firstRect.top(), titleRect.bottom() + 1 + 20);
        QCOMPARE(firstRect.left(), card.left() + 32);
        // Both right edges are inclusive, so their difference is the margin without any
        // correction.
        QCOMPARE(firstRect.right(), card.right() - 32);
        QCOMPARE(secondRect.top(), firstRect.bottom() + 1 + 14);
        QCOMPARE(secondRect.topLeft().x(), card.left() + 32);
        QCOMPARE(secondRect.width(), 80);
        QCOMPARE(card.bottom() - secondRect.bottom(), 32);
    }

    void actionSitsTopRight()
    {
        QWidget* action = block(60, 24);
        TamsoSection section(u"Account"_s, u"Sign in to sync."_s, action);
        section.addContent(stretching(10));
        layOut(section, 480);
        const QRect card = section.frameRect();
        const QRect actionRect = in(section, *action);
        QCOMPARE(actionRect.size(), QSize(60, 24));
        QCOMPARE(actionRect.right(), card.right() - 32);
        // The action lines up with the top of the title, not with its middle, although the two
        // differ in height.
        QCOMPARE(actionRect.top(), in(section, *section.findChild<QLabel*>()).top());
    }

    void subtitleLinesStandApart()
    {
        // Long enough for several lines: at a width of 300, the margins of 32 leave at most 236
        // for the text.
        const QString subtitle = u"Choose what happens to music while you dictate, and which sounds mark the "
                                 u"start and the end of a dictation."_s;
        TamsoSection section(u"Sound"_s, subtitle);
        section.addContent(stretching(10));
        layOut(section, 300);
        const auto* title = section.findChild<QLabel*>();
        const auto* label = section.findChild<TamsoLabel*>();
        QCOMPARE(label->font(), TamsoType::sans(13));
        QCOMPARE(in(section, *label).top(), in(section, *title).bottom() + 1 + 4);
        // Lines 21.125 apart: n lines are (n − 1) × 21.125 and one line high.
        const qreal line = QFontMetricsF(label->font()).lineSpacing();
        // Works back from the height to the number of lines. With a line of 17, three lines take 2
        // × 21.125 + 17 = 59.25, rounded up to 60; (60 − 17) / 21.125 is 2.04, which rounds to 2
        // and gives 3 lines again.
        const int lines = 1 + int(std::round((label->height() - line) / 21.125));
        QVERIFY(lines >= 3);
        // The sum is rounded up once, at the end. Rounding each step to 22 would give 61 in the
        // same example instead of 60.
        QCOMPARE(label->height(), int(std::ceil((lines - 1) * 21.125 + line)));
    }
};

TAMSO_TEST_MAIN(TestTamsoSection)
#include "TestTamsoSection.moc"
