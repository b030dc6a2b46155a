// What may be typed or pasted into another application: text from the speech
// service is hostile until checked, and a control character would act as a key.
#include "TestMain.h"
#include "insertion/TypeableText.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Every row pairs a raw text with what may be left of it; characters are dropped, not replaced, so
// the text around them closes up.
class TestTypeableText : public QObject
{
    Q_OBJECT

private slots:
    void typeableText_data();
    void typeableText();
};

void TestTypeableText::typeableText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typeable");

    // The two halves of one emoji, built from numbers because a literal may not name a lone
    // surrogate.
    const QString lonePair[] = {QString(QChar(0xd83d)), QString(QChar(0xde00))};
    QTest::newRow("plain text") << u"Hello, wörld 日本 😀"_s << u"Hello, wörld 日本 😀"_s;
    QTest::newRow("line feed and tab stay") << u"a\nb\tc"_s << u"a\nb\tc"_s;
    // The literals are split because \x takes every hex digit after it: "\x03c" would be one
    // character. Only the escape character of "\x1b[A" goes, its visible "[A" stays, and the
    // suffix keeps the text beyond the embedded null.
    QTest::newRow("C0 controls") << u"a\rb\x03"
                                    u"c\x15"
                                    u"d\x1b[Ae\0f"_s
                                 << u"ab"
                                    u"c"
                                    u"d[Aef"_s;
    QTest::newRow("delete and C1 controls") << u"a\x7f"
                                               u"b\u0085c\u009b"
                                               u"d"_s
                                            << u"abcd"_s;
    QTest::newRow("direction overrides and invisible characters")
        << u"a\u202eb\u2066c\u200bd\ufeffe\u00adf"_s << u"abcdef"_s;
    QTest::newRow("tag characters") << u"a\U000E0041\U000E007Fb"_s << u"ab"_s;
    // These joiners are invisible format characters too, so dropping that whole category would
    // break this row.
    QTest::newRow("joiners of emoji and scripts stay") << u"👩\u200d💻 می\u200cخواهم"_s << u"👩\u200d💻 می\u200cخواهم"_s;
    QTest::newRow("unpaired surrogates") << u"a"_s + lonePair[0] + u"b"_s + lonePair[1] << u"ab"_s;
    QTest::newRow("only controls") << u"\r\x03"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestTypeableText::typeableText()
{
    QFETCH(QString, text);
    QFETCH(QString, typeable);
    // The leading colons pick the function under test; without them the name means this slot.
    QCOMPARE(::typeableText(text), typeable);
}

TAMSO_TEST_GUILESS_MAIN(TestTypeableText)
#include "TestTypeableText.moc"
