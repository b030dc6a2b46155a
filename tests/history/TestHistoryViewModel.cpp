/*
 * Checks HistoryViewModel without any widget: search and header texts, copying with its timed
 * confirmation, deletion, and the drafts of the speaker-naming panel. A test that needs a model
 * fills a HistoryFixture with keep() first and then builds the model on the fixture's store,
 * clipboard and clock. Results are read back from the model, from the store, or from the JSON file
 * when saving is the point. Time is moved by hand through the fixture's clock, so the 1.4 s
 * confirmation is checked to the millisecond without waiting.
 */
#include "HistoryFixture.h"
#include "TestMain.h"
#include "history/HistoryViewModel.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using Names = HistoryFixture::Names;

namespace {

// The "speakerNames" member of the stored entry with `text`; null when the key is absent.
QJsonValue storedNames(const QJsonArray& file, const QString& text)
{
    // The first entry with the text decides, so a test that reads names back needs texts that
    // differ from each other.
    for (const QJsonValue& entry : file) {
        if (entry[u"text"].toString() == text)
            return entry.toObject().value(u"speakerNames"_s);
    }
    // The same value that value() gives for an entry without the key, so callers compare with
    // Undefined in both cases.
    return QJsonValue::Undefined;
}

} // namespace

// Fixture and model are locals of the test that uses them, so drafts, pending waits and kept
// entries do not carry over from one row to the next. The fixture is declared first and thus
// destroyed last, after the model that works on its store, clipboard and clock.
class TestHistoryViewModel : public QObject
{
    Q_OBJECT

private slots:
    void searchAndHeader_data()
    {
        // "kept" goes into the store and "search" into the model; the remaining columns are what
        // the model must then report.
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QString>("missLine");
        QTest::addColumn<QString>("countLine");
        QTest::addColumn<bool>("empty");

        // One plain text and one with the single character U+00E9, so that a row can match exactly
        // one of the two.
        const QStringList two {u"hello ann"_s, u"caf\u00e9 au lait"_s};
        QTest::newRow("blank shows all") << two << u" \t "_s << two << u""_s << u"2 kept"_s << false;
        QTest::newRow("newlines only show all") << two << u"\n\r\n"_s << two << u""_s << u"2 kept"_s << false;
        QTest::newRow("case ignored") << two << u"ANN"_s << QStringList {u"hello ann"_s} << u""_s << u"2 kept"_s
                                      << false;
        // Case is folded but accents are not: "cafe" has no é, so the search misses and the miss
        // line quotes it.
        QTest::newRow("accent counts") << QStringList {u"cafe"_s} << u"\u00e9"_s << QStringList {}
                                       << u"Nothing matches \u201C\u00e9\u201D."_s << u"1 kept"_s << false;
        // "e" plus U+0301 and the single U+00E9 look alike but differ as strings, so a plain
        // contains() would miss. The expected text keeps its combining form: what is shown is the
        // stored text, not a normalised copy.
        QTest::newRow("precomposed finds combining") << QStringList {u"cafe\u0301"_s} << u"caf\u00e9"_s
                                                     << QStringList {u"cafe\u0301"_s} << u""_s << u"1 kept"_s << false;
        // Needs both foldings at once: upper to lower case, and "E" plus U+0301 to the single
        // character in the stored text.
        QTest::newRow("combining finds precomposed")
            << two << u"CAFE\u0301"_s << QStringList {u"caf\u00e9 au lait"_s} << u""_s << u"2 kept"_s << false;
        // The two spaces before "zz" and the one after it come back inside the quotes, although
        // they play no part in matching.
        QTest::newRow("miss keeps the text as typed")
            << two << u"  zz "_s << QStringList {} << u"Nothing matches \u201C  zz \u201D."_s << u"2 kept"_s << false;
        // The newline makes this row count: " ann" alone does occur in "hello ann", but " ann\n"
        // does not, so the entry is found only if the blanks are trimmed.
        QTest::newRow("surrounding blanks trimmed for the search")
            << two << u" ann\n"_s << QStringList {u"hello ann"_s} << u""_s << u"2 kept"_s << false;
        QTest::newRow("empty store, no search")
            << QStringList {} << u""_s << QStringList {} << u""_s << u"0 kept"_s << true;
        // With nothing kept there is no miss line even for a search that finds nothing; the empty
        // state is reported instead.
        QTest::newRow("empty store, a search")
            << QStringList {} << u"zz"_s << QStringList {} << u""_s << u"0 kept"_s << true;
    }
    void searchAndHeader()
    {
        QFETCH(QStringList, kept);
        QFETCH(QString, search);
        QFETCH(QStringList, visible);
        QFETCH(QString, missLine);
        QFETCH(QString, countLine);
        QFETCH(bool, empty);

        HistoryFixture fixture;
        QList<HistoryEntry> entries;
        for (const QString& text : kept)
            entries.append(HistoryFixture::entry(text));
        // The store is filled before the model exists, so the model has to pick up entries that
        // are already there and cannot rely on being told of a change.
        fixture.keep(entries);
        HistoryViewModel model(*fixture.store, fixture.clipboard, fixture.clock);

        model.setSearch(search);
        QCOMPARE(HistoryFixture::texts(model.visible()), visible);
        QCOMPARE(model.missLine(), missLine);
        QCOMPARE(model.countLine(), countLine);
        // Emptiness is about the store, not the search: the rows with a miss still expect false
        // here, and "Delete all" stays on offer for the entries that are hidden.
        QCOMPARE(model.showsEmptyState(), empty);
        QCOMPARE(model.showsDeleteAll(), !empty);
    }

    // The search sees the names in place of the labels they replace.
    void searchSeesSpeakerNames_data()
    {
        // With 2 named "Ana", the kept entry reads "Speaker 1: hi Ana: yo", and each row searches
        // that reading.
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("found");

        QTest::newRow("the name") << u"ana"_s << true;
        QTest::newRow("the named speaker's label") << u"Speaker 2"_s << false;
        QTest::newRow("an unnamed speaker's label") << u"speaker 1"_s << true;
        // Runs across the end of the name into the text, so looking through names and text
        // separately would not find it.
        QTest::newRow("the name and what follows") << u"Ana: yo"_s << true;
    }
    void searchSeesSpeakerNames()
    {
        QFETCH(QString, search);
        QFETCH(bool, found);

        HistoryFixture fixture;
        fixture.keep({HistoryFixture::entry(u"Speaker 1: hi Speaker 2: yo"_s, Names {{u"2"_s, u"Ana"_s}})});
        HistoryViewModel model(*fixture.store, fixture.clipboard, fixture.clock);
        model.setSearch(search);
        QCOMPARE(model.visible().size(), found ? 1 : 0);
    }

    // A search that is already set goes on filtering as entries arrive, and the count line goes on
    // counting the whole store.
    void searchFollowsTheStore()
    {
        HistoryFixture fixture;
        fixture.keep({HistoryFixture::entry(u"older note"_s)});
        HistoryViewModel model(*fixture.store, fixture.clipboard, fixture.clock);
        model.setSearch(u"note"_s);
        // Made after setSearch(), so that the signal of the search itself is not counted below.
        QSignalSpy changes(&model, &HistoryViewModel::visibleChanged);

        HistoryEntry newer = HistoryFixture::entry(u"newer note"_s);
        // An hour later than the time entry() gives, which puts it ahead of "older note" in the
        // visible list.
        newer.createdAt += 3600;
        fixture.store->add(newer);
        fixture.store->add(HistoryFixture::entry(u"unrelated"_s));

        // At least one signal for each of the two additions; more are allowed, as a repeated
        // update does no harm to the result.
        QVERIFY(changes.size() >= 2);
        QCOMPARE(HistoryFixture::texts(model.visible()), (QStringList {u"newer note"_s, u"older note"_s}));
        // Three are kept though two are visible: "unrelated" fails the search but still counts.
        QCOMPARE(model.countLine(), u"3 kept"_s);
    }

    // Each press confirms its card and clears 1.4 s later, unless the
    // confirmation has moved to another card meanwhile.
    void copyConfirmation_data()
    {
        QTest::addColumn<QString>("presses");
        QTest::addColumn<QString>("expected");

        // "<ms>:<card>" presses; "<ms>:<card or ->" what copiedID is then.
        QTest::newRow("A then B within 1.4 s") << u"0:A 500:B"_s << u"499:A 500:B 1399:B 1400:B 1899:B 1900:-"_s;
        // The second press does not extend the confirmation: it ends 1400 ms after the first
        // press, not at 2400.
        QTest::newRow("A twice, 1 s apart") << u"0:A 1000:A"_s << u"999:A 1399:A 1400:-"_s;
        // A's first wait is still running when A is pressed again: it ends the confirmation.
        QTest::newRow("A, B, A again") << u"0:A 300:B 600:A"_s << u"599:B 600:A 1399:A 1400:-"_s;
        QTest::newRow("once") << u"0:B"_s << u"1:B 1399:B 1400:-"_s;
    }
    // Turns each row into steps on the fixture's clock. For "0:A 500:B", A's wait ends at 1400 and
    // finds B confirmed, so it leaves it alone; B's own wait, begun at 500, ends at 1900 and
    // clears it.
    void copyConfirmation()
    {
        QFETCH(QString, presses);
        QFETCH(QString, expected);

        HistoryFixture fixture;
        const HistoryEntry a = HistoryFixture::entry(u"Speaker 1: alpha"_s, Names {{u"1"_s, u"Ann"_s}});
        const HistoryEntry b = HistoryFixture::entry(u"bravo"_s);
        fixture.keep({a, b});
        HistoryViewModel model(*fixture.store, fixture.clipboard, fixture.clock);
        // Anything but "A" means b, so "-" has to be sorted out before this is called, as the
        // checks below do.
        const auto card = [&](QStringView name) {
            return name == u"A" ? a : b;
        };

        // Presses and checks on one timeline, presses first at equal times.
        std::map<std::pair<int, int>, std::function<void()>> timeline;
        // "500:B" splits into the time 500 and the card "B" and is stored under {500, 0}; a check
        // at the same time gets {500, 1} and so comes second.
        for (const QString& press : presses.split(u' ')) {
            const int at = press.section(u':', 0, 0).toInt();
            const HistoryEntry entry = card(press.section(u':', 1));
            // The entry is captured by value, since the loop's local is gone by the time the
            // timeline runs.
            timeline[{at, 0}] = [&model, entry] {
                model.copy(entry);
            };
        }
        for (const QString& check : expected.split(u' ')) {
            const int at = check.section(u':', 0, 0).toInt();
            const QString name = check.section(u':', 1);
            // "-" stands for no confirmation at all, which the model reports as nullopt.
            const std::optional<QUuid> id = name == u"-" ? std::nullopt : std::optional<QUuid>(card(name).id);
            timeline[{at, 1}] = [&model, id, check] {
                QVERIFY2(model.copiedID() == id, qPrintable(check));
            };
        }
        int now = 0;
        // The map hands out its steps in key order, whatever order the row lists them in.
        for (const auto& [key, step] : timeline) {
            // Moves on by the gap since the previous step. The first row has steps at 0, 499, 500,
            // 500 and 1399, so the clock advances by 0, 499, 1, 0 and 899 ms.
            fixture.clock.advance(std::chrono::milliseconds(key.first - now));
            now = key.first;
            step();
            // A failed QVERIFY2 returns from the step's lambda only, so the loop has to ask and
            // stop by itself; otherwise later checks would run on after the failure.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Copying takes the entry's full text with its names put in, while speakers without a name
    // keep their label.
    void copyPutsTheWholeNamedText()
    {
        HistoryFixture fixture;
        QStringList lines;
        for (int line = 1; line <= 20; ++line)
            lines.append(u"Speaker %1: line %2"_s.arg(line % 2 + 1).arg(line));
        const HistoryEntry entry = HistoryFixture::entry(lines.join(u'\n'), Names {{u"2"_s, u"Bo"_s}});
        fixture.keep({entry});
        HistoryViewModel model(*fixture.store, fixture.clipboard, fixture.clock);

        model.copy(entry);
        QString expected = lines.join(u'\n');
        expected.replace(u"Speaker 2:"_s, u"Bo:"_s);
        QCOMPARE(fixture.clipboard.text(), expected);
        // Twenty lines joined have 19 breaks, so nothing was cut off at the end.
        QCOMPARE(fixture.clipboard.text().count(u'\n'), 19);
    }

    void contextCopyShowsNoConfirmation()
    {
        HistoryFixture fixture;
        // Holds a "%1" and a tag, so text passed through arg() or taken for markup on its way to
        // the clipboard would come out changed.
        const HistoryEntry entry = HistoryFixture::entry(u"%1 <b>as typed</b>"_s);
        fixture.keep({entry});
        HistoryViewModel model(*fixture.store, fixture.clipboard, fixture.clock);
        QSignalSpy confirmations(&model, &HistoryViewModel::copiedIDChanged);

        model.copyWithoutConfirmation(entry);
        QCOMPARE(fixture.clipboard.text(), u"%1 <b>as typed</b>"_s);
        QCOMPARE(model.copiedID(), std::nullopt);
        QCOMPARE(confirmations.size(), 0);
        // Not even a wait is started, so nothing can fire later and clear a confirmation that
        // belongs to a press on the copy button.
        QCOMPARE(fixture.clock.pendingCount(), 0);
    }

    // Each deletion is checked in the store and in the file, as the two could drift apart if a
    // change were not saved.
    void deleteRewritesTheFile()
    {
        HistoryFixture fixture;
        const HistoryEntry first = HistoryFixture::entry(u"first"_s);
        const HistoryEntry second = HistoryFixture::entry(u"second"_s);
        const HistoryEntry third = HistoryFixture::entry(u"third"_s);
        fixture.keep({first, second, third});
        HistoryViewModel model(*fixture.store, fixture.clipboard, fixture.clock);

        model.remove(second.id);
        QCOMPARE(HistoryFixture::texts(fixture.store->entries()), (QStringList {u"first"_s, u"third"_s}));
        QCOMPARE(fixture.fileTexts(), (QStringList {u"first"_s, u"third"_s}));

        model.removeAll();
        QVERIFY(fixture.store->entries().isEmpty());
        // Deleting everything leaves a valid empty JSON array, not an empty or missing file.
        QCOMPARE(fixture.fileBytes(), "[]"_ba);
        QVERIFY(model.showsEmptyState());
    }

    // The panel's drafts come from the stored names of the card it opens on;
    // another card's panel drops them unsaved.
    void namingPanelLoadsAndDrops()
    {
        HistoryFixture fixture;
        const HistoryEntry a = HistoryFixture::entry(u"Speaker 1: a Speaker 2: b"_s, Names {{u"1"_s, u"Ann"_s}});
        const HistoryEntry b = HistoryFixture::entry(u"Speaker 1: c"_s, Names {{u"1"_s, u"Cy"_s}});
        fixture.keep({a, b});
        // The bytes before the model touches anything; comparing them at the end shows that no
        // draft reached the file.
        const QByteArray stored = fixture.fileBytes();
        HistoryViewModel model(*fixture.store, fixture.clipboard, fixture.clock);

        model.toggleNaming(a);
        QCOMPARE(model.namingID(), a.id);
        QCOMPARE(model.drafts(), (Names {{u"1"_s, u"Ann"_s}}));
        model.setDraft(u"2"_s, u"Bo"_s);
        // Clearing a field keeps its key with an empty value in the drafts. Blank names are
        // dropped when saving, not while typing.
        model.setDraft(u"1"_s, u""_s);
        QCOMPARE(model.drafts(), (Names {{u"1"_s, u""_s}, {u"2"_s, u"Bo"_s}}));

        // One call moves the panel from a to b. The drafts "Bo" and "" made for a are replaced by
        // b's stored "Cy".
        model.toggleNaming(b);
        QCOMPARE(model.namingID(), b.id);
        QCOMPARE(model.drafts(), (Names {{u"1"_s, u"Cy"_s}}));
        model.setDraft(u"1"_s, u"Changed"_s);

        // "Done" closes without saving.
        model.toggleNaming(b);
        QCOMPARE(model.namingID(), std::nullopt);
        QCOMPARE(fixture.fileBytes(), stored);
        // Index 1 is b, the second entry kept: "Changed" was a draft and went away with the panel.
        QCOMPARE(fixture.store->entries()[1].speakerNames, (Names {{u"1"_s, u"Cy"_s}}));
    }

    void namingSaves_data()
    {
        // "drafts" replaces what the panel loaded, "action" picks the call, "stored" is the file's
        // speakerNames afterwards, and "panelOpen" tells whether the panel survives the call.
        QTest::addColumn<Names>("drafts");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("panelOpen");

        const auto object = [](std::initializer_list<std::pair<QString, QString>> names) {
            QJsonObject json;
            for (const auto& [number, name] : names)
                json.insert(number, name);
            return QJsonValue(json);
        };
        // " Ann " is stored trimmed, and the blank name for speaker 2 is left out of the object.
        QTest::newRow("Return saves, panel stays")
            << Names {{u"1"_s, u" Ann "_s}, {u"2"_s, u""_s}} << u"submit"_s << object({{u"1"_s, u"Ann"_s}}) << true;
        // With nothing but blanks the key itself disappears from the entry, including the "Old" it
        // began with, so the expected value is Undefined and not an empty object.
        QTest::newRow("apply, all blank")
            << Names {{u"1"_s, u" "_s}, {u"2"_s, u""_s}} << u"apply"_s << QJsonValue(QJsonValue::Undefined) << false;
        // "Old" for speaker 1 is not merged back in: what is saved is the drafts as they stand.
        QTest::newRow("apply closes") << Names {{u"2"_s, u"Bo"_s}} << u"apply"_s << object({{u"2"_s, u"Bo"_s}})
                                      << false;
        // A speaker without a name counts as named by its label, so swapping two blanks stores
        // each one's label under the other's number.
        QTest::newRow("swap, both blank")
            << Names {} << u"swap"_s << object({{u"1"_s, u"Speaker 2"_s}, {u"2"_s, u"Speaker 1"_s}}) << true;
        // "Ann" moves to speaker 2. Speaker 2 had only blanks, so speaker 1 gets the label
        // "Speaker 2" in exchange.
        QTest::newRow("swap, a name and a blank") << Names {{u"1"_s, u"Ann"_s}, {u"2"_s, u"  "_s}} << u"swap"_s
                                                  << object({{u"1"_s, u"Speaker 2"_s}, {u"2"_s, u"Ann"_s}}) << true;
        QTest::newRow("swap leaves speaker 3")
            << Names {{u"1"_s, u"Ann"_s}, {u"2"_s, u"Bo"_s}, {u"3"_s, u"Cy"_s}} << u"swap"_s
            << object({{u"1"_s, u"Bo"_s}, {u"2"_s, u"Ann"_s}, {u"3"_s, u"Cy"_s}}) << true;
    }
    void namingSaves()
    {
        QFETCH(Names, drafts);
        QFETCH(QString, action);
        QFETCH(QJsonValue, stored);
        QFETCH(bool, panelOpen);

        HistoryFixture fixture;
        const QString text = u"Speaker 1: a Speaker 2: b Speaker 3: c"_s;
        const HistoryEntry entry = HistoryFixture::entry(text, Names {{u"1"_s, u"Old"_s}});
        fixture.keep({entry});
        HistoryViewModel model(*fixture.store, fixture.clipboard, fixture.clock);
        // Opening the panel loads the stored {1: Old} as drafts, so it has to come before
        // setDrafts(), which puts the row's names in their place.
        model.toggleNaming(entry);
        model.setDrafts(drafts);

        if (action == u"submit")
            model.submitNames(entry);
        else if (action == u"apply")
            model.applyNames(entry);
        else
            model.swapSpeakers(entry);

        // Read from the file, so that this covers trimming, dropping blanks and writing in one go.
        QCOMPARE(storedNames(fixture.file(), text), stored);
        QCOMPARE(model.namingID().has_value(), panelOpen);
    }

    void swapNeedsBothSpeakers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("canSwap");

        // The order in which the labels appear does not matter, only that both are there.
        QTest::newRow("1 and 2") << u"Speaker 2: a Speaker 1: b"_s << true;
        QTest::newRow("only 1") << u"Speaker 1: a Speaker 3: b"_s << false;
        QTest::newRow("only 2") << u"Speaker 2: a"_s << false;
        // Numbers are compared as text: "01" is a speaker of its own and does not stand in for
        // "1".
        QTest::newRow("01 is not 1") << u"Speaker 01: a Speaker 2: b"_s << false;
        QTest::newRow("no labels") << u"plain"_s << false;
    }
    void swapNeedsBothSpeakers()
    {
        QFETCH(QString, text);
        QFETCH(bool, canSwap);
        QCOMPARE(HistoryViewModel::canSwapSpeakers(HistoryFixture::entry(text)), canSwap);
    }
};

TAMSO_TEST_MAIN(TestHistoryViewModel)
#include "TestHistoryViewModel.moc"
