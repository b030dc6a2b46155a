/*
 * Checks how speech tokens become transcript text, with and without speaker labels. append()
 * extends a State in place, while continuation() returns the text that would follow a State and
 * must leave it alone. A State pairs the text so far with the active speaker, so a row can begin
 * in the middle of a transcript. Both tests take their rows from the _data function beside them.
 */
#include "TestMain.h"
#include "speech/TranscriptRenderer.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Tokens = QList<SonioxResult::Token>;

class TestTranscriptRenderer : public QObject
{
    Q_OBJECT

private slots:
    void append_data();
    void append();
    void continuation_data();
    void continuation();
};

namespace {

// A final token. Leaving out the speaker gives std::nullopt, which stands for a token the service
// did not attribute.
SonioxResult::Token token(const QString& text, std::optional<QString> speaker = std::nullopt)
{
    SonioxResult::Token token;
    token.text = text;
    token.isFinal = true;
    token.speaker = std::move(speaker);
    return token;
}

// Leaves text and isFinal at their defaults, where token() assigns both. The row on textless
// tokens needs this as well as token(QString()).
SonioxResult::Token withoutText(std::optional<QString> speaker)
{
    SonioxResult::Token token;
    token.speaker = std::move(speaker);
    return token;
}

} // namespace

void TestTranscriptRenderer::append_data()
{
    QTest::addColumn<TranscriptRenderer::State>("before");
    QTest::addColumn<Tokens>("tokens");
    QTest::addColumn<bool>("speakerDiarization");
    QTest::addColumn<TranscriptRenderer::State>("after");

    const TranscriptRenderer::State empty;
    QTest::newRow("plain concatenation") << empty << Tokens {token(u"Hello"_s), token(u" world"_s)} << false
                                         << TranscriptRenderer::State {u"Hello world"_s, std::nullopt};
    // With diarization off the active speaker stays unset too, although both tokens name one.
    QTest::newRow("plain keeps speakers out of the text")
        << empty << Tokens {token(u"Hi"_s, u"1"_s), token(u" Yes"_s, u"2"_s)} << false
        << TranscriptRenderer::State {u"Hi Yes"_s, std::nullopt};
    // The first token writes "Speaker 1:", the second only its text, and the third a line break
    // and "Speaker 2:". No blank is added after the colon: the one before "Yes" belongs to the
    // token.
    QTest::newRow("speakers 1, 1, 2") << empty
                                      << Tokens {token(u"Hi"_s, u"1"_s), token(u" there"_s, u"1"_s),
                                                 token(u" Yes"_s, u"2"_s)}
                                      << true
                                      << TranscriptRenderer::State {u"Speaker 1:Hi there\nSpeaker 2: Yes"_s, u"2"_s};
    // The assumed speaker is also stored as the active one, so a following token from speaker 1
    // needs no second label.
    QTest::newRow("first token without speaker is speaker 1")
        << empty << Tokens {token(u"Hi"_s)} << true << TranscriptRenderer::State {u"Speaker 1:Hi"_s, u"1"_s};
    QTest::newRow("later token without speaker stays with the active one")
        << empty << Tokens {token(u"Hi"_s, u"2"_s), token(u" again"_s)} << true
        << TranscriptRenderer::State {u"Speaker 2:Hi again"_s, u"2"_s};
    QTest::newRow("continues the active speaker of an earlier message")
        << TranscriptRenderer::State {u"Speaker 2:Yes"_s, u"2"_s} << Tokens {token(u" sure"_s, u"2"_s)} << true
        << TranscriptRenderer::State {u"Speaker 2:Yes sure"_s, u"2"_s};
    // Speakers 2 and 3 must not become active either. If they did, " Ok" from speaker 1 would
    // count as a change and start a new labelled line.
    QTest::newRow("empty and textless tokens write no label")
        << TranscriptRenderer::State {u"Speaker 1:Hi"_s, u"1"_s}
        << Tokens {token(QString(), u"2"_s), withoutText(u"3"_s), token(u" Ok"_s, u"1"_s)} << true
        << TranscriptRenderer::State {u"Speaker 1:Hi Ok"_s, u"1"_s};
}

void TestTranscriptRenderer::append()
{
    QFETCH(TranscriptRenderer::State, before);
    QFETCH(Tokens, tokens);
    QFETCH(bool, speakerDiarization);
    QFETCH(TranscriptRenderer::State, after);

    // append() writes into the state it is given, so it works on a copy of the row's value.
    TranscriptRenderer::State state = before;
    TranscriptRenderer::append(tokens, state, speakerDiarization);
    QCOMPARE(state.text, after.text);
    QCOMPARE(state.activeSpeaker, after.activeSpeaker);
}

void TestTranscriptRenderer::continuation_data()
{
    QTest::addColumn<TranscriptRenderer::State>("final");
    QTest::addColumn<Tokens>("live");
    QTest::addColumn<bool>("speakerDiarization");
    QTest::addColumn<QString>("expected");

    // The state append() leaves after a single "Hi" from speaker 1.
    const TranscriptRenderer::State speakerOne {u"Speaker 1:Hi"_s, u"1"_s};
    QTest::newRow("no live tokens") << speakerOne << Tokens {} << true << QString();
    QTest::newRow("plain") << TranscriptRenderer::State {u"Hello"_s, std::nullopt} << Tokens {token(u" wor"_s)} << false
                           << u" wor"_s;
    QTest::newRow("other speaker starts a new line")
        << speakerOne << Tokens {token(u" Ok"_s, u"2"_s)} << true << u"\nSpeaker 2: Ok"_s;
    QTest::newRow("same speaker continues") << speakerOne << Tokens {token(u" Ok"_s, u"1"_s)} << true << u" Ok"_s;
    // The line break separates a label from text before it. With an empty state there is none, so
    // the result is "Speaker 2:Ok" without a leading break.
    QTest::newRow("first words of the session are labelled without a line break")
        << TranscriptRenderer::State {} << Tokens {token(u"Ok"_s, u"2"_s)} << true << u"Speaker 2:Ok"_s;
}

void TestTranscriptRenderer::continuation()
{
    // `final` is an ordinary variable name here; C++ gives the word a meaning only in class and
    // virtual function declarations.
    QFETCH(TranscriptRenderer::State, final);
    QFETCH(Tokens, live);
    QFETCH(bool, speakerDiarization);
    QFETCH(QString, expected);

    // Kept for the last comparison: live tokens may still change, so their text and speaker must
    // not leak into the final state.
    const TranscriptRenderer::State before = final;
    QCOMPARE(TranscriptRenderer::continuation(live, final, speakerDiarization), expected);
    QCOMPARE(final, before);
}

TAMSO_TEST_GUILESS_MAIN(TestTranscriptRenderer)
#include "TestTranscriptRenderer.moc"
