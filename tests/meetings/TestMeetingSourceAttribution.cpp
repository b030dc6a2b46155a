/*
 * Checks how MeetingSourceAttribution::attribute tells whether each speaker was heard on the
 * microphone or in the call. The timeline holds one value per 20 ms slot, and the slots under a
 * speaker's turns are counted as microphone (1) or call (2) over the whole meeting. A speaker
 * whose count is too small or whose lead is too narrow is left out of the result instead of
 * getting a value of its own.
 */
#include "TestMain.h"
#include "meetings/MeetingSourceAttribution.h"

#include <QTest>

#include <cstdint>
#include <vector>

using namespace Qt::StringLiterals;

using Timeline = std::vector<std::uint8_t>;
using SpeakerSources = QMap<QString, SpeakerSource>;
Q_DECLARE_METATYPE(Timeline)
Q_DECLARE_METATYPE(SpeakerSources)

namespace {

MeetingSegment segment(const QString& speaker, qint64 startMs, qint64 endMs)
{
    return MeetingSegment {speaker, startMs, endMs, u"words"_s};
}

// `microphone` slots of 1, then `call` slots of 2, then `silent` slots of 0.
Timeline timelineOf(int microphone, int call, int silent = 0)
{
    // Parentheses pick the constructor taking a count and a value; braces would ask for a list of
    // two elements.
    Timeline timeline(size_t(microphone), 1);
    timeline.insert(timeline.end(), size_t(call), 2);
    timeline.insert(timeline.end(), size_t(silent), 0);
    return timeline;
}

} // namespace

class TestMeetingSourceAttribution : public QObject
{
    Q_OBJECT

private slots:
    void attributesSpeakers_data()
    {
        QTest::addColumn<QList<MeetingSegment>>("segments");
        QTest::addColumn<Timeline>("timeline");
        QTest::addColumn<SpeakerSources>("expected");

        // One turn over exactly that many slots: whole(6) is 0-120 ms.
        const auto whole = [](int slotCount) {
            return QList {segment(u"1"_s, 0, slotCount * 20)};
        };
        QTest::newRow("empty timeline") << whole(10) << Timeline {} << SpeakerSources {};
        // Slot 2 runs from 40 to 60 ms and is not fully covered, so only two slots count, too few
        // to decide.
        QTest::newRow("0-59 ms covers slots 0 and 1")
            << QList {segment(u"1"_s, 0, 59)} << timelineOf(3, 0) << SpeakerSources {};
        QTest::newRow("0-60 ms covers slots 0 to 2") << QList {segment(u"1"_s, 0, 60)} << timelineOf(3, 0)
                                                     << SpeakerSources {{u"1"_s, SpeakerSource::Microphone}};
        QTest::newRow("0-19 ms covers none") << QList {segment(u"1"_s, 0, 19)} << timelineOf(3, 0) << SpeakerSources {};
        QTest::newRow("a negative start counts from slot 0") << QList {segment(u"1"_s, -1000, 60)} << timelineOf(3, 0)
                                                             << SpeakerSources {{u"1"_s, SpeakerSource::Microphone}};
        // Five slots end at 100 ms, so a turn starting at 200 ms must not read beyond the vector.
        QTest::newRow("past the end counts nothing")
            << QList {segment(u"1"_s, 200, 400)} << timelineOf(5, 0) << SpeakerSources {};
        // Three slots are enough when the other side has none, but not against two.
        QTest::newRow("microphone 3, call 2: undecided") << whole(5) << timelineOf(3, 2) << SpeakerSources {};
        QTest::newRow("microphone 4, call 2: microphone")
            << whole(6) << timelineOf(4, 2) << SpeakerSources {{u"1"_s, SpeakerSource::Microphone}};
        QTest::newRow("call 3, microphone 0: call")
            << whole(3) << timelineOf(0, 3) << SpeakerSources {{u"1"_s, SpeakerSource::Call}};
        QTest::newRow("microphone 2, call 0: undecided") << whole(2) << timelineOf(2, 0) << SpeakerSources {};
        // The values 3, 255 and 0 add to neither side, leaving microphone 3 against call 0.
        QTest::newRow("other values count for nobody")
            << whole(6) << Timeline {1, 1, 1, 3, 255, 0} << SpeakerSources {{u"1"_s, SpeakerSource::Microphone}};
        // Speaker 2 covers slots 0, 1 and 4, which makes three for the call; neither turn would be
        // enough alone. Speaker 1 has only slots 2 and 3 and stays undecided.
        QTest::newRow("a speaker's turns add up")
            << QList {segment(u"2"_s, 0, 40), segment(u"1"_s, 40, 80), segment(u"2"_s, 80, 100)}
            << Timeline {2, 2, 1, 1, 2} << SpeakerSources {{u"2"_s, SpeakerSource::Call}};
        // The length, 18'000'000'000'000'000'000 ms, does not fit in a signed 64-bit number, and
        // visiting every slot of it would take practically forever. The turn has to be limited to
        // the four slots there are.
        QTest::newRow("every 64-bit time")
            << QList {segment(u"1"_s, -9'000'000'000'000'000'000, 9'000'000'000'000'000'000)} << timelineOf(0, 4)
            << SpeakerSources {{u"1"_s, SpeakerSource::Call}};
    }
    void attributesSpeakers()
    {
        QFETCH(QList<MeetingSegment>, segments);
        QFETCH(Timeline, timeline);
        QFETCH(SpeakerSources, expected);
        QCOMPARE(MeetingSourceAttribution::attribute(segments, timeline), expected);
    }
};

TAMSO_TEST_GUILESS_MAIN(TestMeetingSourceAttribution)
#include "TestMeetingSourceAttribution.moc"
