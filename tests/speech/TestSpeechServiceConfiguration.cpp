/*
 * Writes a small defaults.json for a data row, reads it through JsonFileUserDefaults and checks
 * which model storedModel() picks. Qt Test calls the test function once per row, so each row gets
 * a fresh temporary folder and sees nothing of the others. A JSON string with more than blanks in
 * it wins; the other rows end at stt-rt-v5.
 */
#include "TestMain.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "speech/SpeechServiceConfiguration.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The model a session asks for, as a user or a script sets it in defaults.json
// before the app starts.
class TestSpeechServiceConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void modelFromTheDefaultsFile_data();
    void modelFromTheDefaultsFile();
};

void TestSpeechServiceConfiguration::modelFromTheDefaultsFile_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<QString>("model");

    const QString standard = u"stt-rt-v5"_s;
    QTest::newRow("no defaults file") << QByteArray() << standard;
    QTest::newRow("other keys only") << QByteArray(R"({"soniox.region":"eu"})") << standard;
    QTest::newRow("a newer model") << QByteArray(R"({"soniox.model":"stt-rt-v6"})") << u"stt-rt-v6"_s;
    // In a raw string `\n` stays two characters, which the JSON parser then reads as a line break.
    // The stored value must lose that and the leading blanks to equal stt-rt-v6.
    QTest::newRow("blanks around it") << QByteArray(R"({"soniox.model":"  stt-rt-v6\n"})") << u"stt-rt-v6"_s;
    QTest::newRow("empty") << QByteArray(R"({"soniox.model":""})") << standard;
    QTest::newRow("blanks only") << QByteArray(R"({"soniox.model":"  "})") << standard;
    QTest::newRow("a number") << QByteArray(R"({"soniox.model":6})") << standard;
    QTest::newRow("a Boolean") << QByteArray(R"({"soniox.model":true})") << standard;
    QTest::newRow("not JSON") << QByteArray("soniox.model=stt-rt-v6") << standard;
}

void TestSpeechServiceConfiguration::modelFromTheDefaultsFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, model);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"defaults.json"_s);
    // An empty row creates no file, so the path leads nowhere rather than to an empty file.
    if (!file.isEmpty()) {
        // This `defaults` closes, and so flushes, at the end of the block, before the reader of
        // the same name opens the path.
        QFile defaults(path);
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        QCOMPARE(defaults.write(file), file.size());
    }
    const VirtualClock clock;
    const JsonFileUserDefaults defaults(path, clock);

    QCOMPARE(SpeechServiceConfiguration::storedModel(defaults), model);
    QCOMPARE(SpeechServiceConfiguration::standard().model, u"stt-rt-v5"_s);
}

TAMSO_TEST_GUILESS_MAIN(TestSpeechServiceConfiguration)
#include "TestSpeechServiceConfiguration.moc"
