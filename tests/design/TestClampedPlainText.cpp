#include "TestMain.h"
#include "design/ClampedPlainText.h"
#include "design/FontRegistrar.h"
#include "design/TamsoType.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QTest>

#include <cmath>

namespace {

// A kept transcript's card: eight lines of sans 14, its right click the card's.
const ClampedPlainText::Style card {.size = 14, .lineRatio = 1.5, .lineLimit = 8, .passesContextMenu = true};

} // namespace

using namespace Qt::StringLiterals;

class TestClampedPlainText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The stand-in faces, so that lines stand as far apart as in the app.
        FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
        QVERIFY(TamsoType::faceExists(TamsoType::sansFamily));
    }

    // At most eight lines show, the eighth cut with "…" when more follow; what
    // shows starts with the text itself.
    void atMostEightLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");

        const auto numbered = [](int count) {
            QStringList lines;
            for (int line = 1; line <= count; ++line)
                lines.append(u"line %1"_s.arg(line));
            return lines.join(u'\n');
        };
        QTest::newRow("one line") << u"hello"_s << 1 << false;
        QTest::newRow("eight lines") << numbered(8) << 8 << false;
        QTest::newRow("nine lines") << numbered(9) << 8 << true;
        QTest::newRow("twenty lines") << numbered(20) << 8 << true;
        QTest::newRow("one long paragraph") << QString(u"word "_s).repeated(400) << 8 << true;
        QTest::newRow("eight lines, then an empty one") << numbered(8) + u"\n"_s << 8 << true;
        QTest::newRow("empty") << u""_s << 0 << false;
        QTest::newRow("very long, no breaks") << QString(100000, u'x') << 8 << true;
        // Zero-width spaces: everything on one line, still cut where laying out stopped.
        QTest::newRow("invisible characters") << QString(20000, QChar(0x200B)) << 1 << true;
    }
    void atMostEightLines()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(bool, cut);

        ClampedPlainText view(card);
        view.resize(400, 10);
        view.show();
        view.setText(text);
        QCOMPARE(view.text(), text);
        QCOMPARE(view.shownLineCount(), lines);
        QCOMPARE(view.toPlainText(), view.shownText());
        if (!cut) {
            QCOMPARE(view.shownText(), text);
        } else {
            QVERIFY(view.shownText().endsWith(u'\u2026'));
            // Everything before the ellipsis is the text's own beginning.
            QVERIFY(text.startsWith(view.shownText().chopped(1)));
        }

        // Lines of sans 14 stand 1.5 × 14 apart: the height holds the lines shown, no more.
        const qreal natural = QFontMetricsF(TamsoType::sans(14)).lineSpacing();
        const qreal expected = lines == 0 ? 0 : (lines - 1) * 21 + natural;
        QVERIFY2(std::abs(view.height() - expected) <= 1.5,
                 qPrintable(u"%1 for %2"_s.arg(view.height()).arg(expected)));
    }

    // A narrower view cuts a wrapped paragraph earlier.
    void followsTheWidth()
    {
        ClampedPlainText view(card);
        const QString text = QString(u"word "_s).repeated(60);
        view.resize(600, 10);
        view.show();
        view.setText(text);
        const int wideLines = view.shownLineCount();
        view.resize(120, 10);
        QVERIFY(view.shownLineCount() > wideLines);
        QCOMPARE(view.shownLineCount(), card.lineLimit);
        QVERIFY(view.shownText().endsWith(u'\u2026'));
        view.resize(600, 10);
        QCOMPARE(view.shownText(), text);
    }

    // Other limits: none at all, two lines, and a limit lifted and set again.
    void otherLimits_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("shown");

        QTest::newRow("no limit") << 0 << 30 << 30;
        QTest::newRow("two of five") << 2 << 5 << 2;
        QTest::newRow("twelve of twelve") << 12 << 12 << 12;
        QTest::newRow("twelve of thirteen") << 12 << 13 << 12;
    }
    void otherLimits()
    {
        QFETCH(int, limit);
        QFETCH(int, lines);
        QFETCH(int, shown);

        QStringList text;
        for (int line = 1; line <= lines; ++line)
            text.append(u"line %1"_s.arg(line));
        ClampedPlainText view({.size = 12, .lineRatio = 1.5, .lineLimit = limit});
        view.resize(400, 10);
        view.show();
        view.setText(text.join(u'\n'));
        QCOMPARE(view.shownLineCount(), shown);
        QCOMPARE(view.shownText().endsWith(u'\u2026'), shown < lines);

        view.setLineLimit(0);
        QCOMPARE(view.shownLineCount(), lines);
        QCOMPARE(view.shownText(), view.text());
        view.setLineLimit(2);
        QCOMPARE(view.shownLineCount(), std::min(2, lines));
    }

    // The right click belongs to the card's menu, not the text field's own.
    void rightClickGoesToTheCard()
    {
        QWidget owner;
        auto* view = new ClampedPlainText(card, &owner);
        view->setText(u"hi"_s);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1));
        QCoreApplication::sendEvent(view, &event);
        QVERIFY(!event.isAccepted());
        // Elsewhere the text keeps its own menu (copy, select all).
        ClampedPlainText own({.lineLimit = 2});
        own.setText(u"hi"_s);
        QVERIFY(own.contextMenuPolicy() == Qt::DefaultContextMenu && !own.style().passesContextMenu);
    }
};

TAMSO_TEST_MAIN(TestClampedPlainText)
#include "TestClampedPlainText.moc"
