#include "design/FontRegistrar.h"
#include "design/TamsoType.h"
#include "history/HistoryTranscriptView.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

class TestHistoryTranscriptView : public QObject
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

        HistoryTranscriptView view;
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
        HistoryTranscriptView view;
        const QString text = QString(u"word "_s).repeated(60);
        view.resize(600, 10);
        view.show();
        view.setText(text);
        const int wideLines = view.shownLineCount();
        view.resize(120, 10);
        QVERIFY(view.shownLineCount() > wideLines);
        QCOMPARE(view.shownLineCount(), HistoryTranscriptView::maxLines);
        QVERIFY(view.shownText().endsWith(u'\u2026'));
        view.resize(600, 10);
        QCOMPARE(view.shownText(), text);
    }

    // The right click belongs to the card's menu, not the text field's own.
    void rightClickGoesToTheCard()
    {
        QWidget card;
        auto* view = new HistoryTranscriptView(&card);
        view->setText(u"hi"_s);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1));
        QCoreApplication::sendEvent(view, &event);
        QVERIFY(!event.isAccepted());
    }
};

QTEST_MAIN(TestHistoryTranscriptView)
#include "TestHistoryTranscriptView.moc"
