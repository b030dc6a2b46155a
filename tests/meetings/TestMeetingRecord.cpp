/*
 * Checks how a meeting record is written as JSON and read back, and what is derived from it:
 * speaker numbers, the host, first words and the notes text. Many tests take fullRecord(), change
 * or remove members, and pass it through MeetingsFile or the record's own methods. Dates are
 * written in whole seconds, so round trips are compared through withWholeSeconds(). The notes
 * tests also depend on initTestCase(), which sets the locale and time zone of the process before
 * any date is formatted.
 */
#include "MeetingSegmentTesting.h"
#include "TestMain.h"
#include "meetings/MeetingRecord.h"
#include "meetings/MeetingsFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <limits>
#include <time.h>

using namespace Qt::StringLiterals;

using Sources = std::optional<QMap<QString, SpeakerSource>>;
using Edit = std::function<void(QJsonObject&)>;
// QFETCH and addColumn need these types known to the meta-type system, and the macro has to stand
// outside any namespace. The alias is needed here because the comma inside QMap<QString,
// SpeakerSource> would split the macro's argument.
Q_DECLARE_METATYPE(Sources)
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<MeetingAnalysis>)

namespace {

const QUuid fixedId = QUuid::fromString(u"0f8fad5b-d9cb-469f-a165-70867728950e"_s);
// The 750 milliseconds matter: they show that writing drops the fraction. The other dates of the
// full record are counted from this one and carry the same fraction.
const QDateTime fixedStart(QDate(2024, 3, 5), QTime(15, 7, 9, 750), Qt::UTC);

// One record with every member present.
MeetingRecord fullRecord()
{
    // Designated initialisers must follow the order in which the members are declared. Only
    // speaker 1 has a name, so the notes show both a given name and a plain "Speaker 2", and the
    // empty objections show how an empty list is treated.
    return MeetingRecord {
        .id = fixedId,
        .startedAt = fixedStart,
        .endedAt = fixedStart.addSecs(1800),
        .title = u"Weekly sync"_s,
        .source = u"detected:Zoom"_s,
        .transcript = u"Speaker 1: Hello. Speaker 2: Hi."_s,
        .segments = {segment(u"1"_s, 0, 900, u"Hello."_s), segment(u"2"_s, 1000, 1500, u"Hi."_s)},
        .speakerNames = {{u"1"_s, u"Ana"_s}},
        .speakerSources =
            QMap<QString, SpeakerSource> {{u"1"_s, SpeakerSource::Microphone}, {u"2"_s, SpeakerSource::Call}},
        .languageCode = u"en"_s,
        .analysis = MeetingAnalysis {.summary = u"Short."_s,
                                     .actions = {u"Ship it"_s},
                                     .objections = {},
                                     .suggestions = {u"Test more"_s},
                                     .language = u"en"_s,
                                     .generatedAt = fixedStart.addSecs(1900)},
        .recordingPath = u"/home/u/Videos/Tamso Rorev/Meeting 2024-03-05 15.07.mp4"_s,
        .calendarMeetingID = u"apt-42"_s,
        .uploadedAt = fixedStart.addSecs(2000),
    };
}

QJsonObject fullRecordJson()
{
    return fullRecord().toJson().value();
}

std::optional<QList<MeetingRecord>> decodeRecords(const QJsonArray& records)
{
    // Goes through bytes, as a file does, so the parsing of the text is tested along with the
    // reading of the members.
    return MeetingsFile::decode(QJsonDocument(records).toJson(QJsonDocument::Compact));
}

// The record as it must come back from a file. Optional dates are cut only where they are set, so
// an absent one stays absent.
MeetingRecord withWholeSeconds(MeetingRecord record)
{
    const auto whole = [](const QDateTime& date) {
        // Taking away the millisecond part always cuts down and never rounds: 15:07:09.750 becomes
        // 15:07:09.
        return date.addMSecs(-date.time().msec());
    };
    record.startedAt = whole(record.startedAt);
    record.endedAt = whole(record.endedAt);
    if (record.uploadedAt)
        record.uploadedAt = whole(*record.uploadedAt);
    if (record.analysis)
        record.analysis->generatedAt = whole(record.analysis->generatedAt);
    return record;
}

} // namespace

class TestMeetingRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The user's date format: American English, on UTC.
        qputenv("LC_ALL", "en_US.UTF-8");
        // The notes tests expect 3:07 PM for a start at 15:07 UTC, which holds only in this zone.
        // The variable is set first, as tzset() reads it.
        qputenv("TZ", "UTC");
        ::tzset();
    }

    // The names are the file format: renaming one here means that files already written no longer
    // read the same way.
    void writesEveryMemberByItsName()
    {
        const QJsonObject json = fullRecordJson();
        QStringList keys = json.keys();
        // Both lists are sorted by the same rule, so only the set of names counts, not their
        // order.
        keys.sort();
        QStringList expected {
            u"id"_s,         u"startedAt"_s,     u"endedAt"_s,           u"title"_s,          u"source"_s,
            u"transcript"_s, u"segments"_s,      u"speakerNames"_s,      u"speakerSources"_s, u"languageCode"_s,
            u"analysis"_s,   u"recordingPath"_s, u"calendarMeetingID"_s, u"uploadedAt"_s};
        expected.sort();
        QCOMPARE(keys, expected);
        // The id is written in upper case and without braces, though the sample was given in lower
        // case.
        QCOMPARE(json[u"id"].toString(), u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);
        // The start has 750 milliseconds, so rounding would give second 10 here.
        QCOMPARE(json[u"startedAt"].toString(), u"2024-03-05T15:07:09Z"_s);
        QCOMPARE(json[u"segments"][0].toObject().keys().size(), 4);
        QCOMPARE(json[u"segments"][0][u"endMs"].toInteger(), 900);
        QCOMPARE(json[u"speakerSources"][u"2"].toString(), u"call"_s);
        QStringList analysisKeys = json[u"analysis"].toObject().keys();
        analysisKeys.sort();
        // The objections are empty and still have their key: an empty list is written, while an
        // absent optional is not.
        QCOMPARE(analysisKeys, (QStringList {u"actions"_s, u"generatedAt"_s, u"language"_s, u"objections"_s,
                                             u"suggestions"_s, u"summary"_s}));
    }

    // An absent map and an empty one are different states and must stay apart in the file: the
    // first has no key, the second an empty object.
    void absentMembersAreLeftOut_data()
    {
        QTest::addColumn<Sources>("sources");
        QTest::addColumn<bool>("keyWritten");
        QTest::newRow("absent sources: no key") << Sources() << false;
        QTest::newRow("empty sources: {}") << Sources(QMap<QString, SpeakerSource> {}) << true;
    }
    void absentMembersAreLeftOut()
    {
        QFETCH(Sources, sources);
        QFETCH(bool, keyWritten);
        MeetingRecord record = fullRecord();
        record.speakerSources = sources;
        record.languageCode.reset();
        record.analysis->language.reset();
        record.uploadedAt.reset();
        const QJsonObject json = record.toJson().value();
        QCOMPARE(json.contains(u"speakerSources"), keyWritten);
        if (keyWritten)
            QCOMPARE(json[u"speakerSources"].toObject(), QJsonObject {});
        QVERIFY(!json.contains(u"languageCode"));
        QVERIFY(!json.contains(u"uploadedAt"));
        QVERIFY(!json[u"analysis"].toObject().contains(u"language"));
        // No member is ever written as null.
        const QByteArray bytes = MeetingsFile::encode(record).value();
        // A plain search of the bytes is enough, because no text in the sample contains this word.
        QVERIFY(!bytes.contains("null"));
        // encode() gives a single record, so the brackets of the surrounding array are added by
        // hand; elsewhere join() makes the file.
        QCOMPARE(MeetingsFile::decode('[' + bytes + ']').value(), QList {withWholeSeconds(record)});
    }

    void readsBackEqualButTheFraction()
    {
        const MeetingRecord record = fullRecord();
        const QByteArray file = MeetingsFile::join({MeetingsFile::encode(record).value()});
        const std::optional<QList<MeetingRecord>> read = MeetingsFile::decode(file);
        // Ends the test when nothing was read, before the value is used below.
        QVERIFY(read);
        QCOMPARE(read->size(), 1);
        // Makes sure that the sample has a fraction to lose; without one, the next comparison
        // would not show that it is dropped.
        QVERIFY(read->first() != record);
        QCOMPARE(read->first(), withWholeSeconds(record));
    }

    // Each row is an edit to the JSON of a good record and whether the file still reads after it.
    // The edits are stored as functions and run later, in strictReading().
    void strictReading_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("reads");

        const auto set = [](const QString& key, const QJsonValue& value) {
            // Captured by value, because the edit runs long after key and value are gone. insert()
            // replaces a member that is there and adds one that is not.
            return Edit([=](QJsonObject& json) { json.insert(key, value); });
        };
        const auto setSegment = [](const QString& key, const QJsonValue& value) {
            return Edit([=](QJsonObject& json) {
                // Arrays and objects taken out of JSON are copies, so the changed segment has to
                // be put back into its array, and the array into the record. Without either step
                // the edit would do nothing.
                QJsonArray segments = json[u"segments"].toArray();
                QJsonObject first = segments.at(0).toObject();
                first.insert(key, value);
                segments.replace(0, first);
                json.insert(u"segments"_s, segments);
            });
        };
        const auto remove = [](const QString& key) {
            return Edit([=](QJsonObject& json) { json.remove(key); });
        };

        // The control row: it shows that the untouched record reads, so a failure in the other
        // rows comes from their edit.
        QTest::newRow("as written") << Edit([](QJsonObject&) {}) << true;
        QTest::newRow("lower-case id") << set(u"id"_s, u"0f8fad5b-d9cb-469f-a165-70867728950e"_s) << true;
        // For an optional member null means the same as absent; for a required one, as the title
        // below, it fails the read.
        QTest::newRow("null optional") << set(u"languageCode"_s, QJsonValue::Null) << true;
        // Unknown members are passed over, so a file with additional keys can still be read.
        QTest::newRow("unknown key") << set(u"mood"_s, u"tense"_s) << true;
        QTest::newRow("whole number as 1e3") << setSegment(u"startMs"_s, 1e3) << true;
        // As a double this number would round up to 2 to the power of 63, just outside the range,
        // so it has to be read as an integer.
        QTest::newRow("largest 64-bit time") << setSegment(u"endMs"_s, std::numeric_limits<qint64>::max()) << true;

        // A word that names no source fails the read; the entry is not skipped.
        QTest::newRow("source mic") << Edit([](QJsonObject& json) {
            json.insert(u"speakerSources"_s, QJsonObject {{u"1"_s, u"mic"_s}});
        }) << false;
        // Dates are accepted only in the form they are written in: whole seconds ending in Z. The
        // next two rows refuse an offset and a date without a zone.
        QTest::newRow("fraction in a date") << set(u"startedAt"_s, u"2024-03-05T15:07:09.5Z"_s) << false;
        QTest::newRow("offset in a date") << set(u"endedAt"_s, u"2024-03-05T15:07:09+01:00"_s) << false;
        QTest::newRow("local date") << set(u"endedAt"_s, u"2024-03-05T15:07:09"_s) << false;
        // The form is right, but February 2024 has 29 days, so checking the pattern alone would
        // let it through.
        QTest::newRow("no such day") << set(u"endedAt"_s, u"2024-02-30T15:07:09Z"_s) << false;
        // The strict date rule also holds one level down, inside the analysis.
        QTest::newRow("bad date in the notes") << Edit([](QJsonObject& json) {
            QJsonObject analysis = json[u"analysis"].toObject();
            analysis.insert(u"generatedAt"_s, u"yesterday"_s);
            json.insert(u"analysis"_s, analysis);
        }) << false;
        QTest::newRow("no segments") << remove(u"segments"_s) << false;
        QTest::newRow("null required") << set(u"title"_s, QJsonValue::Null) << false;
        QTest::newRow("no speaker names") << remove(u"speakerNames"_s) << false;
        // A number in quotes is not converted.
        QTest::newRow("startMs \"5\"") << setSegment(u"startMs"_s, u"5"_s) << false;
        QTest::newRow("startMs 1.5") << setSegment(u"startMs"_s, 1.5) << false;
        // 1e19 is a whole number, but the largest signed 64-bit value is about 9.22e18.
        QTest::newRow("startMs past 64 bits") << setSegment(u"startMs"_s, 1e19) << false;
        // QUuid itself accepts braces, so the reader has to check the form of the text as well.
        QTest::newRow("braced id") << set(u"id"_s, u"{0f8fad5b-d9cb-469f-a165-70867728950e}"_s) << false;
        QTest::newRow("name not a string") << set(u"speakerNames"_s, QJsonObject {{u"1"_s, 7}}) << false;
        // One wrong element fails the read, even behind a good one.
        QTest::newRow("action not a string") << Edit([](QJsonObject& json) {
            QJsonObject analysis = json[u"analysis"].toObject();
            analysis.insert(u"actions"_s, QJsonArray {u"ok"_s, false});
            json.insert(u"analysis"_s, analysis);
        }) << false;
    }
    void strictReading()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, reads);
        QJsonObject changed = fullRecordJson();
        edit(changed);
        // One bad record fails the whole file, the good one beside it too.
        QJsonObject good = fullRecordJson();
        // A new id, so that the two records differ and the result cannot turn on a duplicate.
        good.insert(u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        const std::optional<QList<MeetingRecord>> read = decodeRecords(QJsonArray {good, changed});
        // A size of 2 is then checked for the rows that read, so no record may be dropped
        // silently.
        QCOMPARE(read.has_value(), reads);
        if (reads)
            QCOMPARE(read->size(), 2);
    }

    // Speakers are listed in order of first appearance, each once, from the segments or, when
    // there are none, from the "Speaker N:" labels in the transcript.
    void speakerNumbers_data()
    {
        QTest::addColumn<QList<MeetingSegment>>("segments");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("labels without segments")
            << QList<MeetingSegment> {} << u"Speaker 1: a Speaker 2: b Speaker 1: c"_s << QStringList {u"1"_s, u"2"_s};
        // Turning the identifiers into numbers would make "01" and "1" one speaker.
        QTest::newRow("identifiers compared as text")
            << QList<MeetingSegment> {} << u"Speaker 01: a Speaker 1: b"_s << QStringList {u"01"_s, u"1"_s};
        // Speaker 3 talks first, so the result is 3, 2 and not sorted. The label of speaker 1 is
        // ignored because there are segments.
        QTest::newRow("segments win over labels")
            << QList<MeetingSegment> {segment(u"3"_s, 0, 1, u"a"_s), segment(u"2"_s, 1, 2, u"b"_s),
                                      segment(u"3"_s, 2, 3, u"c"_s)}
            << u"Speaker 1: x"_s << QStringList {u"3"_s, u"2"_s};
    }
    void speakerNumbers()
    {
        QFETCH(QList<MeetingSegment>, segments);
        QFETCH(QString, transcript);
        QFETCH(QStringList, expected);
        MeetingRecord record;
        record.segments = segments;
        record.transcript = transcript;
        QCOMPARE(record.speakerNumbers(), expected);
    }

    // The host is the one speaker heard through the microphone. With none, or with more than one,
    // there is no answer.
    void hostSpeaker_data()
    {
        QTest::addColumn<Sources>("sources");
        QTest::addColumn<std::optional<QString>>("expected");
        using Map = QMap<QString, SpeakerSource>;
        QTest::newRow("no map") << Sources() << std::optional<QString>();
        QTest::newRow("no microphone speaker")
            << Sources(Map {{u"1"_s, SpeakerSource::Call}}) << std::optional<QString>();
        QTest::newRow("one microphone speaker")
            << Sources(Map {{u"1"_s, SpeakerSource::Call}, {u"2"_s, SpeakerSource::Microphone}})
            << std::optional<QString>(u"2"_s);
        // Two candidates give no host; the first of them is not taken as a guess.
        QTest::newRow("two microphone speakers")
            << Sources(Map {{u"1"_s, SpeakerSource::Microphone}, {u"2"_s, SpeakerSource::Microphone}})
            << std::optional<QString>();
    }
    void hostSpeaker()
    {
        QFETCH(Sources, sources);
        QFETCH(std::optional<QString>, expected);
        MeetingRecord record;
        record.speakerSources = sources;
        QCOMPARE(record.hostSpeaker(), expected);
    }

    // The limit counts characters as a reader sees them, after the text is trimmed, and the
    // ellipsis comes on top of it.
    void firstWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("speaker");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");

        // Six characters are "Hello" and the blank, and the blank is dropped before the ellipsis.
        QTest::newRow("cut after the blank") << u"Hello there friend"_s << u"1"_s << 6 << u"Hello…"_s;
        // The text has exactly 18 characters, so nothing is cut and no ellipsis is added.
        QTest::newRow("limit is the length") << u"Hello there friend"_s << u"1"_s << 18 << u"Hello there friend"_s;
        // Trimming comes first: the five letters left fit the limit, so there is no ellipsis.
        QTest::newRow("surrounding space trimmed") << u"\n Hello  "_s << u"1"_s << 5 << u"Hello"_s;
        QTest::newRow("unknown speaker") << u"Hello there friend"_s << u"9"_s << 6 << u""_s;
        // Three characters are "Hi" and the line break. Unlike a blank, the break stays in front
        // of the ellipsis.
        QTest::newRow("line break kept") << u"Hi\nthere"_s << u"1"_s << 3 << u"Hi\n…"_s;
        // A family emoji is one character of five code points.
        QTest::newRow("emoji not split") << u"\U0001F469\u200D\U0001F469\u200D\U0001F467 at home"_s << u"1"_s << 1
                                         << u"\U0001F469\u200D\U0001F469\u200D\U0001F467…"_s;
    }
    void firstWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, speaker);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        MeetingRecord record;
        // The text under test is neither the first segment nor the last one of speaker 1, so
        // picking by position or taking the latest would fail.
        record.segments = {segment(u"2"_s, 0, 1, u"not this one"_s), segment(u"1"_s, 1, 2, text),
                           segment(u"1"_s, 2, 3, u"nor this"_s)};
        QCOMPARE(record.firstWords(speaker, limit), expected);
    }

    void notesText_data()
    {
        QTest::addColumn<std::optional<MeetingAnalysis>>("analysis");
        QTest::addColumn<QList<MeetingSegment>>("segments");
        QTest::addColumn<QStringList>("expectedLines");

        // ICU puts a narrow no-break space before PM; an ordinary space would not compare equal.
        const QString date = u"March 5, 2024 at 3:07\u202FPM"_s;
        // Every row ends with these lines. The sample's "Speaker 1" has become Ana, while speaker
        // 2 has no name and keeps the label.
        const QStringList transcript {u"Transcript"_s, u"Ana: Hello. Speaker 2: Hi."_s};
        QTest::newRow("no notes, no segments") << std::optional<MeetingAnalysis>() << QList<MeetingSegment> {}
                                               << QStringList {u"Weekly sync"_s, date, u""_s} + transcript;

        // Notes that exist but say nothing, as opposed to no notes at all in the row before.
        const MeetingAnalysis empty {.summary = u""_s,
                                     .actions = {},
                                     .objections = {},
                                     .suggestions = {},
                                     .language = std::nullopt,
                                     .generatedAt = fixedStart};
        // The summary keeps its heading even when empty: the first empty line is the summary
        // itself, the second the gap after it. Empty lists get no heading.
        QTest::newRow("empty summary") << std::optional<MeetingAnalysis>(empty) << QList<MeetingSegment> {}
                                       << QStringList {u"Weekly sync"_s, date, u""_s, u"Summary"_s, u""_s, u""_s}
                                              + transcript;

        const MeetingAnalysis notes {.summary = u"Short."_s,
                                     .actions = {u"Ship it"_s, u"Tell Bo"_s},
                                     .objections = {},
                                     .suggestions = {u"Test more"_s},
                                     .language = std::nullopt,
                                     .generatedAt = fixedStart};
        // Speaker 1 talks for 1 of 8 seconds, 12.5%, and speaker 2 for 7, 87.5%. Each share is
        // rounded by itself with halves going up, so 13 and 88 add up to 101.
        QTest::newRow("notes and shares 1 s to 7 s")
            << std::optional<MeetingAnalysis>(notes)
            << QList<MeetingSegment> {segment(u"1"_s, 0, 1000, u"a"_s), segment(u"2"_s, 1000, 8000, u"b"_s)}
            << QStringList {u"Weekly sync"_s,
                            date,
                            u""_s,
                            u"Summary"_s,
                            u"Short."_s,
                            u""_s,
                            u"Actions"_s,
                            u"- Ship it"_s,
                            u"- Tell Bo"_s,
                            u""_s,
                            u"Suggestions"_s,
                            u"- Test more"_s,
                            u""_s,
                            u"Talk ratio"_s,
                            u"- Ana: 13%"_s,
                            u"- Speaker 2: 88%"_s,
                            u""_s}
                   + transcript;
        // Shares of 0.5% and 99.5% become 1 and 100. Rounding halves to the even number would give
        // 0 for the first. The talk ratio is written without notes, too.
        QTest::newRow("shares 1 s to 199 s")
            << std::optional<MeetingAnalysis>()
            << QList<MeetingSegment> {segment(u"1"_s, 0, 1000, u"a"_s), segment(u"2"_s, 1000, 200000, u"b"_s)}
            << QStringList {u"Weekly sync"_s,       date, u""_s, u"Talk ratio"_s, u"- Ana: 1%"_s,
                            u"- Speaker 2: 100%"_s, u""_s}
                   + transcript;
    }
    void notesText()
    {
        QFETCH(std::optional<MeetingAnalysis>, analysis);
        QFETCH(QList<MeetingSegment>, segments);
        QFETCH(QStringList, expectedLines);
        MeetingRecord record = fullRecord();
        // Only the notes and segments vary; title, date, names and transcript stay those of the
        // sample, on which the expected lines rest.
        record.analysis = analysis;
        record.segments = segments;
        QCOMPARE(record.notesText().split(u'\n'), expectedLines);
        QVERIFY(!record.notesText().endsWith(u'\n'));
    }

    void notesDateInTheUsersLocale()
    {
        // A formatter passed in takes the place of the environment's American English, so one
        // process can test both.
        const NotesDateFormatter german("de_DE.UTF-8");
        QCOMPARE(german.format(fixedStart), u"5. März 2024 um 15:07"_s);
        MeetingRecord record = fullRecord();
        record.analysis.reset();
        record.segments.clear();
        QCOMPARE(record.notesText(german).split(u'\n').at(1), u"5. März 2024 um 15:07"_s);
    }

    // The order is LC_ALL, LC_TIME, LANG, and an empty value counts as not set.
    void usersTimeLocale_data()
    {
        QTest::addColumn<QByteArray>("all");
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QByteArray>("expected");
        // All three are set to different locales, so the result shows which one won. The encoding
        // after the dot is cut off.
        QTest::newRow("LC_ALL first") << "fr_FR.UTF-8"_ba
                                      << "de_DE.UTF-8"_ba
                                      << "en_GB.UTF-8"_ba
                                      << "fr_FR"_ba;
        // Both the encoding and the modifier after the @ sign are removed.
        QTest::newRow("then LC_TIME") << ""_ba
                                      << "de_DE.UTF-8@euro"_ba
                                      << "en_GB.UTF-8"_ba
                                      << "de_DE"_ba;
        QTest::newRow("then LANG") << ""_ba
                                   << ""_ba
                                   << "en_GB.UTF-8"_ba
                                   << "en_GB"_ba;
        // The encoding goes first, and the C that is left is given the name ICU has for it.
        QTest::newRow("C is POSIX") << ""_ba
                                    << ""_ba
                                    << "C.UTF-8"_ba
                                    << "en_US_POSIX"_ba;
        QTest::newRow("none set") << ""_ba
                                  << ""_ba
                                  << ""_ba
                                  << "en_US_POSIX"_ba;
    }
    void usersTimeLocale()
    {
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, time);
        QFETCH(QByteArray, lang);
        QFETCH(QByteArray, expected);
        // The three values are passed in as arguments, so the LC_ALL set in initTestCase() plays
        // no part here.
        QCOMPARE(NotesDateFormatter::userLocale(all, time, lang), expected);
    }
};

TAMSO_TEST_GUILESS_MAIN(TestMeetingRecord)
#include "TestMeetingRecord.moc"
