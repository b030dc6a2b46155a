/*
 * Pins the table of dictation languages: its codes and their order, the flag shown for each
 * language, and the lookup by code. The tests read the same static table through all() and find()
 * and keep no state between them. The expected codes and countries are written out in full, so
 * adding, removing or moving a language means changing them here too.
 */
#include "TestMain.h"
#include "core/SupportedLanguage.h"

#include <QSet>
#include <QStringList>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

class TestSupportedLanguage : public QObject
{
    Q_OBJECT

private slots:
    void table();
    void flags();
    void find_data();
    void find();
    void sharedFlags_data();
    void sharedFlags();
};

void TestSupportedLanguage::table()
{
    const auto& all = SupportedLanguage::all();
    QStringList codes;
    QStringList names;
    for (const SupportedLanguage& language : all) {
        codes.append(language.code.toString());
        names.append(language.name.toString());
        // The id is the code itself, so a view that keeps ids can hand them to find().
        QCOMPARE(language.id().toString(), language.code.toString());
    }
    // The settings store these codes and the picker lists the rows in this order.
    QCOMPARE(codes.join(u' '),
             u"af sq ar az eu be bn bs bg ca zh hr cs da nl en et fi fr gl de el gu he hi hu id it ja kn kk ko lv lt "
             "mk ms ml mr no fa pl pt pa ro ru sr sk sl es sw sv tl ta te th tr uk ur vi cy"_s);
    // A set drops duplicates, so a size of 60 proves that no code occurs twice.
    QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 60);
    // The order is by English name and not by code, which is why "sq" for Albanian comes second
    // and "cy" for Welsh last.
    QVERIFY(std::ranges::is_sorted(names));
    QCOMPARE(names.first(), u"Afrikaans"_s);
    QCOMPARE(names.last(), u"Welsh"_s);

    // Uses the hash and equality of the rows themselves; 60 remaining entries mean that no two
    // rows are equal.
    const QSet<SupportedLanguage> rows(all.begin(), all.end());
    QCOMPARE(rows.size(), 60);
}

void TestSupportedLanguage::flags()
{
    QSet<QString> countries;
    for (const SupportedLanguage& language : SupportedLanguage::all())
        countries.insert(language.countryCode.toString());
    const QStringList expected =
        u"al az ba bd bg by cn cz de dk ee es fi fr gb gr hr hu id il in ir it jp ke kr kz lt lv mk my nl no ph pk "
        "pl pt ro rs ru sa se si sk th tr ua vn za"_s.split(u' ');
    // Compared as sets, since countries repeat in the table and their order has no meaning.
    QCOMPARE(countries, QSet<QString>(expected.begin(), expected.end()));
    // 60 languages need only 49 flags. The three groups in sharedFlags_data explain the
    // difference: 4, 2 and 8 languages share one flag each, which saves 3 + 1 + 7 = 11.
    QCOMPARE(countries.size(), 49);
}

void TestSupportedLanguage::find_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name"); // empty for none
    QTest::addColumn<QString>("countryCode");

    QTest::newRow("en") << u"en"_s << u"English"_s << u"gb"_s;
    QTest::newRow("first row") << u"af"_s << u"Afrikaans"_s << u"za"_s;
    QTest::newRow("last row") << u"cy"_s << u"Welsh"_s << u"gb"_s;
    // "no" is both a language and a country code, while "gb" below is only a country and finds
    // nothing.
    QTest::newRow("no is Norwegian") << u"no"_s << u"Norwegian"_s << u"no"_s;
    // The lookup is exact: no change of case, no trimming and no fallback from a region tag to its
    // language. Callers have to pass a code as it stands in the table.
    QTest::newRow("upper case") << u"EN"_s << QString() << QString();
    QTest::newRow("mixed case") << u"En"_s << QString() << QString();
    QTest::newRow("automatic detection") << QString() << QString() << QString();
    QTest::newRow("nb is not in the table") << u"nb"_s << QString() << QString();
    QTest::newRow("blank before") << u" en"_s << QString() << QString();
    QTest::newRow("region tag") << u"en-GB"_s << QString() << QString();
    QTest::newRow("a name") << u"English"_s << QString() << QString();
    QTest::newRow("a country code") << u"gb"_s << QString() << QString();
}

void TestSupportedLanguage::find()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, countryCode);

    const std::optional<SupportedLanguage> found = SupportedLanguage::find(code);
    if (name.isEmpty()) {
        // A failed lookup is an empty optional, not a default language, so "automatic detection"
        // stays distinct from any row.
        QCOMPARE(found, std::nullopt);
        return;
    }
    QVERIFY(found);
    QCOMPARE(found->code.toString(), code);
    QCOMPARE(found->name.toString(), name);
    QCOMPARE(found->countryCode.toString(), countryCode);
}

void TestSupportedLanguage::sharedFlags_data()
{
    QTest::addColumn<QString>("countryCode");
    QTest::addColumn<QStringList>("languages");

    // The languages are listed in table order, by name: Basque, Catalan, Galician, Spanish.
    QTest::newRow("es") << u"es"_s << QStringList {u"eu"_s, u"ca"_s, u"gl"_s, u"es"_s};
    QTest::newRow("gb") << u"gb"_s << QStringList {u"en"_s, u"cy"_s};
    QTest::newRow("in") << u"in"_s
                        << QStringList {u"gu"_s, u"hi"_s, u"kn"_s, u"ml"_s, u"mr"_s, u"pa"_s, u"ta"_s, u"te"_s};
}

void TestSupportedLanguage::sharedFlags()
{
    QFETCH(QString, countryCode);
    QFETCH(QStringList, languages);

    QStringList found;
    for (const SupportedLanguage& language : SupportedLanguage::all()) {
        if (language.countryCode == countryCode)
            found.append(language.code.toString());
    }
    QCOMPARE(found, languages);
}

TAMSO_TEST_GUILESS_MAIN(TestSupportedLanguage)
#include "TestSupportedLanguage.moc"
