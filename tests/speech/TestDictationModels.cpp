/*
 * Checks the small value types that describe a dictation: the status with its failure text, the
 * temporary credential with its JSON form, and the transcription options. The tests work on values
 * alone and share no state, so they can run in any order. The status and decoding checks take
 * their cases from the data function of the same name.
 */
#include "TestMain.h"
#include "core/DictationStatus.h"
#include "speech/RealtimeTranscriptionOptions.h"
#include "speech/SonioxTemporaryCredential.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDictationModels : public QObject
{
    Q_OBJECT

private slots:
    void statusEquality();
    void statusActivity_data();
    void statusActivity();
    void credentialRoundTrip();
    void credentialDecoding_data();
    void credentialDecoding();
    void optionsDefaults();
};

void TestDictationModels::statusEquality()
{
    QCOMPARE(DictationStatus(), DictationStatus(DictationStatus::Idle));
    QCOMPARE(DictationStatus::failed(u"No audio"_s), DictationStatus::failed(u"No audio"_s));
    QVERIFY(DictationStatus::failed(u"No audio"_s) != DictationStatus::failed(u"Other"_s));
    QVERIFY(DictationStatus(DictationStatus::Listening) != DictationStatus(DictationStatus::Finishing));
    // A failure without a text still differs from idle, so the state itself takes part in the
    // comparison and not just the message.
    QVERIFY(DictationStatus::failed(QString()) != DictationStatus(DictationStatus::Idle));
    QCOMPARE(DictationStatus::failed(u"x"_s).message(), u"x"_s);
}

void TestDictationModels::statusActivity_data()
{
    QTest::addColumn<DictationStatus>("status");
    QTest::addColumn<bool>("active");
    QTest::newRow("idle") << DictationStatus(DictationStatus::Idle) << false;
    QTest::newRow("preparing") << DictationStatus(DictationStatus::Preparing) << true;
    QTest::newRow("listening") << DictationStatus(DictationStatus::Listening) << true;
    QTest::newRow("finishing") << DictationStatus(DictationStatus::Finishing) << true;
    // A failed dictation counts as inactive, like an idle one; the three states between them count
    // as active.
    QTest::newRow("failed") << DictationStatus::failed(u"No audio"_s) << false;
}

void TestDictationModels::statusActivity()
{
    QFETCH(DictationStatus, status);
    QFETCH(bool, active);
    QCOMPARE(status.isActive(), active);
}

void TestDictationModels::credentialRoundTrip()
{
    const SonioxTemporaryCredential credential {u"temp:abc"_s, QUrl(u"wss://stt-rt.soniox.com/transcribe-websocket"_s)};
    const QJsonObject json = credential.toJson();
    // The names are checked as literals because a round trip alone would still pass if toJson()
    // and fromJson() changed them together.
    QCOMPARE(json.value(u"apiKey"_s).toString(), u"temp:abc"_s);
    QCOMPARE(json.value(u"webSocketURL"_s).toString(), u"wss://stt-rt.soniox.com/transcribe-websocket"_s);
    QCOMPARE(SonioxTemporaryCredential::fromJson(json), credential);
}

void TestDictationModels::credentialDecoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");

    // Plain ws is accepted as well as wss.
    QTest::newRow("valid") << QByteArray(R"({"apiKey":"k","webSocketURL":"ws://127.0.0.1:9/x"})") << true;
    QTest::newRow("extra members ignored")
        << QByteArray(R"({"apiKey":"k","webSocketURL":"wss://h/x","other":1})") << true;
    QTest::newRow("missing key") << QByteArray(R"({"webSocketURL":"wss://h/x"})") << false;
    QTest::newRow("missing url") << QByteArray(R"({"apiKey":"k"})") << false;
    QTest::newRow("key not a string") << QByteArray(R"({"apiKey":5,"webSocketURL":"wss://h/x"})") << false;
    QTest::newRow("url not a string") << QByteArray(R"({"apiKey":"k","webSocketURL":{}})") << false;
    QTest::newRow("empty url") << QByteArray(R"({"apiKey":"k","webSocketURL":""})") << false;
    // A port must be a number, so QUrl finds this address invalid.
    QTest::newRow("malformed url") << QByteArray(R"({"apiKey":"k","webSocketURL":"wss://h:port/x"})") << false;
}

void TestDictationModels::credentialDecoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    // Text that is not JSON yields an empty object here and would look like missing members, so a
    // typing mistake in a row expected to fail would go unnoticed.
    const auto credential = SonioxTemporaryCredential::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(credential.has_value(), decodes);
}

void TestDictationModels::optionsDefaults()
{
    const RealtimeTranscriptionOptions options;
    QCOMPARE(options.languageCode, std::nullopt);
    QVERIFY(!options.languageLock);
    QVERIFY(!options.speakerDiarization);
    // The outer parentheses keep the commas between the braces from splitting the macro's
    // argument.
    QVERIFY((RealtimeTranscriptionOptions {u"de"_s, true, false}) != options);
}

TAMSO_TEST_GUILESS_MAIN(TestDictationModels)
#include "TestDictationModels.moc"
