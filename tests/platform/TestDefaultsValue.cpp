/*
 * Checks the JSON form in which a DefaultsValue is kept: which JSON values are accepted, with what
 * type, and that writing and reading back loses nothing. Booleans, numbers and strings map to
 * plain JSON, while binary data becomes an object with one base64 member. The first table feeds
 * hand-written JSON to fromJson, the second sends values through toJson, real JSON text and
 * fromJson again, and the last test pins the written form of data.
 */
#include "DefaultsValueTesting.h"
#include "TestMain.h"
#include "platform/DefaultsValue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

using Stored = std::optional<DefaultsValue>;

class TestDefaultsValue : public QObject
{
    Q_OBJECT

private slots:
    void fromJson_data();
    void fromJson();
    void roundTripThroughText_data();
    void roundTripThroughText();
    void dataIsAnObjectWithOneBase64Member();
};

namespace {

// The value of one member, as read from file text.
QJsonValue member(const QByteArray& json)
{
    // The text is wrapped in an object because a JSON document traditionally needs an object or
    // array at the top. A typing error in a row aborts the run; otherwise the member would be
    // undefined and might pass for one of the rows that expect no value.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("{\"v\": " + json + "}", &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json.constData());
    return document.object().value(u"v"_s);
}

} // namespace

void TestDefaultsValue::fromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Stored>("expected");

    QTest::newRow("true") << "true"_ba << Stored(true);
    QTest::newRow("false") << "false"_ba << Stored(false);
    QTest::newRow("0") << "0"_ba << Stored(0);
    // Numbers do not turn into Booleans: 1 is expected as an integer, and only the JSON words true
    // and false give a bool.
    QTest::newRow("1 is an integer") << "1"_ba << Stored(1);
    QTest::newRow("-1") << "-1"_ba << Stored(-1);
    // Would come back as 9007199254740992 if the number went through a double on the way.
    QTest::newRow("2^53 + 1 stays exact") << "9007199254740993"_ba << Stored(qint64(9007199254740993));
    QTest::newRow("largest integer") << "9223372036854775807"_ba << Stored(std::numeric_limits<qint64>::max());
    QTest::newRow("smallest integer") << "-9223372036854775808"_ba << Stored(std::numeric_limits<qint64>::min());
    // One more than the largest qint64, so it can only be kept as a double, which holds 2^63
    // exactly.
    QTest::newRow("beyond 64 bits is a double") << "9223372036854775808"_ba << Stored(9223372036854775808.0);
    QTest::newRow("1.5") << "1.5"_ba << Stored(1.5);
    QTest::newRow("-0.25") << "-0.25"_ba << Stored(-0.25);
    QTest::newRow("1e300") << "1e300"_ba << Stored(1e300);
    QTest::newRow("string") << "\"text\""_ba << Stored(u"text"_s);
    QTest::newRow("empty string") << "\"\""_ba << Stored(u""_s);
    QTest::newRow("string of digits stays a string") << "\"1\""_ba << Stored(u"1"_s);
    // The backslashes are doubled so that the JSON parser sees the escapes. The last two are a
    // surrogate pair that must join into one emoji.
    QTest::newRow("non-ASCII string") << "\"caf\\u00e9 \\ud83d\\ude00\""_ba << Stored(u"café 😀"_s);
    QTest::newRow("data") << "{\"data\": \"aGk=\"}"_ba << Stored(QByteArray("hi"));
    // The length is given because the bytes start with a zero, at which a plain C string would
    // end.
    QTest::newRow("binary data") << "{\"data\": \"AAH/\"}"_ba << Stored(QByteArray("\x00\x01\xff", 3));
    // Empty data is a value. It must stay apart from Stored(), which the rows below expect for
    // JSON that is no DefaultsValue.
    QTest::newRow("empty data") << "{\"data\": \"\"}"_ba << Stored(QByteArray());

    QTest::newRow("null") << "null"_ba << Stored();
    QTest::newRow("array") << "[1, 2]"_ba << Stored();
    QTest::newRow("empty object") << "{}"_ba << Stored();
    QTest::newRow("object without data") << "{\"other\": \"aGk=\"}"_ba << Stored();
    // The object must have the data member and nothing else; an extra member makes the whole value
    // unreadable instead of being ignored.
    QTest::newRow("data with a second member") << "{\"data\": \"aGk=\", \"type\": 1}"_ba << Stored();
    QTest::newRow("data that is a number") << "{\"data\": 1}"_ba << Stored();
    QTest::newRow("data that is null") << "{\"data\": null}"_ba << Stored();
    // By default QByteArray::fromBase64 skips characters outside its alphabet and would decode
    // this to "hi". The rows from here on demand strict decoding: a blank, a line break or one
    // padding sign too many refuses the value.
    QTest::newRow("base64 with a blank") << "{\"data\": \"a Gk=\"}"_ba << Stored();
    QTest::newRow("base64 with a line break") << "{\"data\": \"aGk=\\n\"}"_ba << Stored();
    QTest::newRow("base64 with stray padding") << "{\"data\": \"aGk==\"}"_ba << Stored();
    QTest::newRow("not base64 at all") << "{\"data\": \"***\"}"_ba << Stored();
    // A JSON string holds UTF-16 but base64 is decoded from bytes. A letter outside the alphabet
    // must be refused both when it fits in one byte, as here, and when it does not, as in the next
    // row.
    QTest::newRow("Latin-1 letter") << "{\"data\": \"\\u00e9AAA\"}"_ba << Stored();
    QTest::newRow("letter beyond Latin-1") << "{\"data\": \"\\u0416AAA\"}"_ba << Stored();
}

void TestDefaultsValue::fromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(Stored, expected);

    QCOMPARE(DefaultsValue::fromJson(member(json)), expected);
}

void TestDefaultsValue::roundTripThroughText_data()
{
    QTest::addColumn<DefaultsValue>("value");

    // All 256 byte values, so zero bytes and sequences that are not valid UTF-8 must survive the
    // text.
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(char(byte));

    QTest::newRow("true") << DefaultsValue(true);
    QTest::newRow("false") << DefaultsValue(false);
    QTest::newRow("0") << DefaultsValue(0);
    QTest::newRow("1") << DefaultsValue(1);
    QTest::newRow("-1") << DefaultsValue(-1);
    QTest::newRow("2^53 + 1") << DefaultsValue(qint64(9007199254740993));
    QTest::newRow("largest integer") << DefaultsValue(std::numeric_limits<qint64>::max());
    QTest::newRow("smallest integer") << DefaultsValue(std::numeric_limits<qint64>::min());
    QTest::newRow("1.5") << DefaultsValue(1.5);
    // Has no exact binary form, so the text needs enough digits to find the same double again. The
    // subnormal and the largest double below test this at both ends of the range.
    QTest::newRow("0.1") << DefaultsValue(0.1);
    QTest::newRow("-1e-300") << DefaultsValue(-1e-300);
    QTest::newRow("smallest subnormal") << DefaultsValue(std::numeric_limits<double>::denorm_min());
    QTest::newRow("largest double") << DefaultsValue(std::numeric_limits<double>::max());
    QTest::newRow("empty string") << DefaultsValue(u""_s);
    QTest::newRow("string with quotes and breaks") << DefaultsValue(u"a \"b\"\n\tc\\"_s);
    QTest::newRow("non-ASCII string") << DefaultsValue(u"Grüße 😀"_s);
    QTest::newRow("empty data") << DefaultsValue(QByteArray());
    QTest::newRow("every byte") << DefaultsValue(everyByte);
}

void TestDefaultsValue::roundTripThroughText()
{
    QFETCH(DefaultsValue, value);

    // Goes through bytes and not just through a QJsonValue, so that number formatting and string
    // escaping are tested too.
    const QByteArray text = QJsonDocument(QJsonObject {{u"v"_s, value.toJson()}}).toJson();
    const QJsonValue reread = QJsonDocument::fromJson(text).object().value(u"v"_s);
    QCOMPARE(DefaultsValue::fromJson(reread), Stored(value));
}

// A round trip would still pass if toJson and fromJson changed together. This test fixes the
// written shape itself, on which files already saved depend.
void TestDefaultsValue::dataIsAnObjectWithOneBase64Member()
{
    const QJsonValue json = DefaultsValue(QByteArray("hi")).toJson();
    // Checked first because toObject() gives an empty object for any other kind of value, which
    // would hide the real cause of a failure.
    QVERIFY(json.isObject());
    QCOMPARE(json.toObject().keys(), QStringList {u"data"_s});
    QCOMPARE(json.toObject().value(u"data"_s).toString(), u"aGk="_s);
}

TAMSO_TEST_GUILESS_MAIN(TestDefaultsValue)
#include "TestDefaultsValue.moc"
