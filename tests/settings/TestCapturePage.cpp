// The settings window's Capture page offscreen on virtual time, on the
// settings store over a real defaults.json and the history store over a real
// history.json, joined as the app joins them.
#include "FileTesting.h"
#include "SettingsFixture.h"
#include "TestMain.h"
#include "WidgetTesting.h"
#include "core/HistoryStore.h"
#include "core/ReferenceDate.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoSegmentedControl.h"
#include "design/TamsoSwitch.h"
#include "design/TamsoToggleRow.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The age is counted back from the caller's clock, so the entry is exactly that many days old to a
// store running on the same clock. Each call makes a new id, so two entries with the same text and
// age still differ.
HistoryEntry entryAged(const QDateTime& now, int days, const QString& text)
{
    return HistoryEntry {
        .id = QUuid::createUuid(),
        .createdAt = ReferenceDate::secondsTo(now.addDays(-days)),
        .text = text,
        .mode = u"clean"_s,
        .languageCode = std::nullopt,
        .includedSystemAudio = false,
        .usedSpeakerDiarization = false,
        .speakerNames = std::nullopt,
    };
}

} // namespace

class TestCapturePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SettingsFixture::registerFonts(); }

    void meetingDefaults_data();
    void meetingDefaults();
    void historyRowsComeAndGo();
    void retentionAndOpenHistory();
};

// The second row starts with two of the settings already on, so a button that flipped them instead
// of setting them would turn them off and fail.
void TestCapturePage::meetingDefaults_data()
{
    QTest::addColumn<QJsonObject>("defaultsAtStart");
    QTest::newRow("from the defaults, note mode") << QJsonObject {{u"dictation.mode"_s, u"note"_s}};
    QTest::newRow("system audio and history already on") << QJsonObject {
        {u"dictation.mode"_s, u"note"_s}, {u"audio.captureSystemAudio"_s, true}, {u"history.enabled"_s, true}};
}

void TestCapturePage::meetingDefaults()
{
    QFETCH(QJsonObject, defaultsAtStart);
    SettingsFixture fixture({}, nullptr, defaultsAtStart);
    fixture.router.setTab(SettingsTab::Capture);
    fixture.show();
    CapturePage& page = fixture.capturePage();
    QVERIFY(page.isVisible());

    QTest::mouseClick(page.meetingDefaultsButton(), Qt::LeftButton);
    SettingsFixture::settle();

    // The values are read back from the file, which shows that the press reached the disk and not
    // just the settings in memory.
    const QJsonObject stored = jsonFileObject(fixture.disk.folder.filePath(u"defaults.json"_s));
    QCOMPARE(stored.value(u"audio.captureSystemAudio"_s), QJsonValue(true));
    QCOMPARE(stored.value(u"speech.speakerDiarization"_s), QJsonValue(true));
    QCOMPARE(stored.value(u"dictation.autoInsert"_s), QJsonValue(false));
    QCOMPARE(stored.value(u"history.enabled"_s), QJsonValue(true));
    // Both rows start from "note", so this also shows that the button replaces a mode that was
    // stored explicitly.
    QCOMPARE(stored.value(u"dictation.mode"_s), QJsonValue(u"clean"_s));
    // Neither row stores a retention at the start, so the absent key shows that the button turns
    // history on without choosing how long to keep it.
    QVERIFY(!stored.contains(u"history.retention"_s));

    QVERIFY(page.systemAudioRow()->isOn());
    QVERIFY(page.speakersRow()->isOn());
    QVERIFY(page.historyRow()->isOn());
    QVERIFY(page.retentionRows()->isVisible());
    QVERIFY(!fixture.page().autoInsertRow()->isOn());
}

void TestCapturePage::historyRowsComeAndGo()
{
    SettingsFixture fixture;
    fixture.router.setTab(SettingsTab::Capture);
    fixture.show();
    CapturePage& page = fixture.capturePage();
    // geometry() is relative to the parent widget, so the controls below are mapped to that same
    // parent to make their positions comparable with rowBefore.
    auto* section = page.historyRow()->parentWidget();
    const QRect rowBefore = page.historyRow()->geometry();
    const QRect meetingBefore = page.systemAudioRow()->geometry();
    const QList<QWidget*> shownBefore = {page.systemAudioRow(), page.speakersRow(), page.historyRow()};
    QVERIFY(!page.retentionRows()->isVisible());
    QVERIFY(!page.retentionControl()->isVisible());
    QVERIFY(!page.openHistoryButton()->isVisible());

    press(page.historyRow());
    QVERIFY(fixture.settings().historyEnabled());
    QVERIFY(page.retentionControl()->isVisible());
    QVERIFY(page.openHistoryButton()->isVisible());
    // Below the toggle, in order, and nothing above them moved.
    QCOMPARE(page.historyRow()->geometry(), rowBefore);
    QCOMPARE(page.systemAudioRow()->geometry(), meetingBefore);
    const int retentionTop = page.retentionControl()->mapTo(section, QPoint(0, 0)).y();
    const int openTop = page.openHistoryButton()->mapTo(section, QPoint(0, 0)).y();
    // QRect::bottom() is the top plus the height minus one. A row at 0 with a height of 40 has its
    // bottom at 39, so a control starting at 40 passes.
    QVERIFY(retentionTop > rowBefore.bottom());
    QVERIFY(openTop > retentionTop + page.retentionControl()->height());
    QCOMPARE(page.retentionControl()->options().size(), 4);
    QCOMPARE(page.retentionControl()->options().at(0).second, u"7 days"_s);
    QCOMPARE(page.retentionControl()->options().at(3).second, u"Forever"_s);
    // The fixture stores no retention here, so the second option is the one used by default.
    QCOMPARE(page.retentionControl()->selectedIndex(), 1);

    press(page.historyRow());
    QVERIFY(!fixture.settings().historyEnabled());
    QVERIFY(!page.retentionRows()->isVisible());
    for (QWidget* row : shownBefore)
        QVERIFY(row->isVisible());
    QCOMPARE(page.historyRow()->geometry(), rowBefore);
}

// History is on from the start, so the retention control is visible and can be clicked without
// pressing the toggle first.
void TestCapturePage::retentionAndOpenHistory()
{
    SettingsFixture fixture({}, nullptr, {{u"history.enabled"_s, true}});
    const QString historyPath = fixture.disk.folder.filePath(u"history.json"_s);
    // The store gets a function instead of a value, so each time it asks, it reads the retention
    // as it stands in the settings then.
    HistoryStore history(historyPath, fixture.clock(), [&fixture] { return fixture.settings().historyRetention(); });
    fixture.disk.retentionChanged = [&history] {
        history.applyRetention();
    };
    const QDateTime now = fixture.clock().now();
    // The two ages lie on either side of seven days: a seven-day limit keeps the first entry and
    // drops the second.
    history.setEntries({entryAged(now, 3, u"three days"_s), entryAged(now, 10, u"ten days"_s)});
    history.save();
    fixture.router.setTab(SettingsTab::Capture);
    fixture.show();
    CapturePage& page = fixture.capturePage();

    // The file is opened anew on each call. If it can't be opened the list is empty, so the
    // comparison fails instead of passing on old content.
    const auto storedTexts = [&historyPath] {
        QFile file(historyPath);
        QStringList texts;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll()).array())
                texts.append(entry.toObject().value(u"text"_s).toString());
        }
        return texts;
    };
    QCOMPARE(storedTexts(), QStringList({u"three days"_s, u"ten days"_s}));

    // The rectangles are in the control's own coordinates, which is what mouseClick expects for
    // its position.
    const QList<QRectF> segments = page.retentionControl()->segmentRects();
    // "Forever" has to be tried before "7 days": once the shorter limit has removed the ten-day
    // entry, nothing would show that the longer one keeps both.
    QTest::mouseClick(page.retentionControl(), Qt::LeftButton, {}, segments.at(3).center().toPoint());
    SettingsFixture::settle();
    QCOMPARE(fixture.settings().historyRetention(), HistoryRetention(HistoryRetention::Forever));
    QCOMPARE(page.retentionControl()->selectedIndex(), 3);
    QCOMPARE(storedTexts(), QStringList({u"three days"_s, u"ten days"_s}));

    QTest::mouseClick(page.retentionControl(), Qt::LeftButton, {}, segments.at(0).center().toPoint());
    SettingsFixture::settle();
    QCOMPARE(page.retentionControl()->selectedIndex(), 0);
    QCOMPARE(jsonFileObject(fixture.disk.folder.filePath(u"defaults.json"_s)).value(u"history.retention"_s),
             QJsonValue(u"sevenDays"_s));
    // The ten-day entry is gone from the file itself, so the new limit was applied and saved as
    // soon as it was chosen.
    QCOMPARE(storedTexts(), QStringList({u"three days"_s}));

    // The count is still zero after two clicks on the retention control, so the single showing
    // counted next comes from the button.
    QCOMPARE(fixture.historyShown, 0);
    QTest::mouseClick(page.openHistoryButton(), Qt::LeftButton);
    QCOMPARE(fixture.historyShown, 1);
}

TAMSO_TEST_MAIN(TestCapturePage)
#include "TestCapturePage.moc"
