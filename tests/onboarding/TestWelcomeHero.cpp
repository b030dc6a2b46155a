// The welcome page's hero: each frame as a function of the moment in its cycle,
// the cycle from the clock's time (before 2001 too, and with a period that is
// no number), characters counted whole, and frames drawn only while it shows.
#include "TestMain.h"
#include "core/Graphemes.h"
#include "core/ReferenceDate.h"
#include "design/FontRegistrar.h"
#include "onboarding/WelcomeHero.h"
#include "platform/fake/VirtualClock.h"

#include <QAccessible>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// 32 characters, all ASCII, so size() is also the number of characters a reader sees. frames()
// relies on that.
const QString englishLine = u"Tamso is ready for my next idea."_s;
// 42 characters as a reader counts them. The letters ú and í can each be stored as one code unit
// or as two, which the tests on whole characters use.
const QString icelandic = u"Tamso er tilbúið fyrir næstu hugmynd mína."_s;

// Rounds to whole milliseconds, so half seconds survive: 978307199.5 becomes 978307199500 ms.
QDateTime atUnixSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000)), Qt::UTC);
}

} // namespace

// The tests go from the inside out. frames() and phase() check the static functions on plain
// numbers, phase() then also builds a hero at the same moment, and the later tests let a
// VirtualClock drive a real widget. Each test makes its own clock, so a start time such as 7000
// seconds fixes the phase exactly.
class TestWelcomeHero : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frames_data();
    void frames();
    void phase_data();
    void phase();
    void charactersAreWhole_data();
    void charactersAreWhole();
    void framesOnlyWhileShown();
    void gridStaysInItsBand();
    void followsTheLanguage();
};

void TestWelcomeHero::initTestCase()
{
    FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
}

// Typing takes 3.4 seconds whatever the length of the sentence. From then on the label says
// "Ready", and towards the end the text fades out.
void TestWelcomeHero::frames_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<qsizetype>("shown");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("square");
    QTest::addColumn<double>("level");

    // The square pulses between 0.55 and 1 while listening, and starts from 0.55 at t = 0.
    const auto listening = [](double t) {
        return 0.55 + 0.45 * std::abs(std::sin(4 * t));
    };
    // The sum can reach from -0.1 to 0.9, so the lower limit is the one that matters. At t = 0
    // both sines are zero and the level is 0.4.
    const auto typingLevel = [](double t) {
        return std::clamp(0.4 + 0.3 * std::sin(3.1 * t) + 0.2 * std::sin(7.3 * t), 0.0, 1.0);
    };
    // Stays between 0 and 0.24, a calm movement next to the typing level.
    const auto readyLevel = [](double t) {
        return (std::sin(2 * t) + 1) * 0.12;
    };
    // English: 32 characters.
    QTest::newRow("start: only the caret") << 0.0 << qsizetype(0) << 1.0 << u"Listening"_s << 0.55 << 0.4;
    // Half of 3.4 seconds gives half of the 32 characters.
    QTest::newRow("half way through typing")
        << 1.7 << qsizetype(16) << 1.0 << u"Listening"_s << listening(1.7) << typingLevel(1.7);
    // The exact moment 3.4 already belongs to "Ready": the sentence is whole, and square and level
    // have changed their formulas.
    QTest::newRow("typed") << 3.4 << qsizetype(32) << 1.0 << u"Ready"_s << 0.3 << readyLevel(3.4);
    QTest::newRow("fading") << 6.45 << qsizetype(32) << 0.5 << u"Ready"_s << 0.3 << readyLevel(6.45);
    // Faded text is still counted as shown: only the opacity drops to 0, the 32 characters remain
    // until the next cycle.
    QTest::newRow("faded") << 6.7 << qsizetype(32) << 0.0 << u"Ready"_s << 0.3 << readyLevel(6.7);
    QTest::newRow("end of the cycle") << 6.95 << qsizetype(32) << 0.0 << u"Ready"_s << 0.3 << readyLevel(6.95);
}

void TestWelcomeHero::frames()
{
    QFETCH(double, t);
    QFETCH(qsizetype, shown);
    QFETCH(double, opacity);
    QFETCH(QString, label);
    QFETCH(double, square);
    QFETCH(double, level);

    const WelcomeHero::Frame frame = WelcomeHero::frame(t, englishLine.size());
    QCOMPARE(frame.shown, shown);
    // A fixed tolerance is used because QCOMPARE on doubles is relative and of little use when the
    // expected value is 0, as in the faded rows.
    QVERIFY2(std::abs(frame.opacity - opacity) < 1e-9, qPrintable(QString::number(frame.opacity)));
    QCOMPARE(frame.label.toString(), label);
    QVERIFY2(std::abs(frame.squareOpacity - square) < 1e-9, qPrintable(QString::number(frame.squareOpacity)));
    QVERIFY2(std::abs(frame.level - level) < 1e-9, qPrintable(QString::number(frame.level)));
    QVERIFY(frame.level >= 0 && frame.level <= 1);
}

void TestWelcomeHero::phase_data()
{
    QTest::addColumn<double>("unixSeconds");
    QTest::addColumn<double>("period");
    QTest::addColumn<double>("t");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const double reference = 978307200;
    // The phase counts from the reference date and not from when the hero was made: 7001.7 seconds
    // are 1000 full cycles of 7 and 1.7 more.
    QTest::newRow("every hero at the same phase") << reference + 7001.7 << 7.0 << 1.7;
    QTest::newRow("another period keeps the marks") << reference + 12.0 << 5.0 << 2.0;
    // Before 2001 the remainder is negative: a cycle still runs forwards from 0.
    QTest::newRow("1970") << 0.0 << 7.0 << std::fmod(std::fmod(-reference, 7.0) + 7.0, 7.0);
    // Half a second before the reference the plain remainder is -0.5. Adding one period gives 6.5,
    // near the end of a cycle.
    QTest::newRow("just before 2001") << reference - 0.5 << 7.0 << 6.5;
    // A remainder by zero would be no number. This row and the next three want 0 instead, so that
    // the hero stands still at its first frame.
    QTest::newRow("no period") << reference + 3.0 << 0.0 << 0.0;
    QTest::newRow("a negative period") << reference + 3.0 << -1.0 << 0.0;
    QTest::newRow("a period that is no number") << reference + 3.0 << nan << 0.0;
    // fmod(3, infinity) would give 3, so an endless period has to be caught separately to give 0.
    QTest::newRow("an endless period") << reference + 3.0 << infinity << 0.0;
}

void TestWelcomeHero::phase()
{
    QFETCH(double, unixSeconds);
    QFETCH(double, period);
    QFETCH(double, t);

    const double phase = WelcomeHero::phase(ReferenceDate::secondsTo(atUnixSeconds(unixSeconds)), period);
    QVERIFY2(std::abs(phase - t) < 1e-6, qPrintable(QString::number(phase, 'f', 9)));
    QVERIFY(phase >= 0);
    // The upper bound makes sense only for a usable period: with a period of 0 the phase is 0,
    // which is not below it.
    if (std::isfinite(period) && period > 0)
        QVERIFY(phase < period);
    // Every frame of it is whole: no count outside the sentence.
    const WelcomeHero::Frame frame = WelcomeHero::frame(phase, 32);
    QVERIFY(frame.shown >= 0 && frame.shown <= 32);

    // The hero on a clock at that moment shows the same.
    VirtualClock clock(atUnixSeconds(unixSeconds));
    // The hero gets the odd periods as well. It has to be built with them, give a valid frame and
    // paint, which grab() forces without showing the widget.
    WelcomeHero hero(clock, clock, period);
    QVERIFY(hero.currentFrame().shown >= 0);
    QVERIFY(hero.shownText().size() <= englishLine.size());
    hero.resize(hero.sizeHint());
    QVERIFY(!hero.grab().isNull());
}

void TestWelcomeHero::charactersAreWhole_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::newRow("precomposed") << icelandic.normalized(QString::NormalizationForm_C);
    QTest::newRow("decomposed") << icelandic.normalized(QString::NormalizationForm_D);
}

void TestWelcomeHero::charactersAreWhole()
{
    QFETCH(QString, sentence);

    const QStringList characters = Graphemes::split(sentence);
    // The decomposed form has 44 code units but still 42 characters, so both rows must give the
    // same count.
    QCOMPARE(characters.size(), 42);
    QCOMPARE(characters.join(QString()), sentence);
    // 1.14 / 3.4 × 42 is 14.08, so 14 characters are shown. The fourteenth is the ú: cutting the
    // decomposed text after 14 code units would leave a bare u.
    const WelcomeHero::Frame frame = WelcomeHero::frame(1.14, characters.size());
    QCOMPARE(frame.shown, 14);
    const QString typed = characters.first(frame.shown).join(QString());
    // Normalised first, so that one expected text serves both rows.
    QCOMPARE(typed.normalized(QString::NormalizationForm_C), u"Tamso er tilbú"_s);
    QCOMPARE(typed, Graphemes::leading(sentence, 14));
}

void TestWelcomeHero::framesOnlyWhileShown()
{
    // 7000 is a multiple of the 7-second period, so the hero starts at phase 0 with no character
    // shown.
    VirtualClock clock(ReferenceDate::addSeconds(7000));
    WelcomeHero hero(clock, clock, 7.0);
    hero.resize(500, hero.sizeHint().height());
    // Decoration only: assistive tools do not see it, and it has no parts of its own.
    QVERIFY(hero.children().isEmpty());
    QVERIFY(QAccessible::queryAccessibleInterface(&hero)->state().invisible);
    QVERIFY(!hero.isAnimating());

    int paints = 0;
    struct Painted : QObject
    {
        int& count;
        explicit Painted(int& count)
            : count(count)
        {
        }
        // Returns false so that the hero still gets its paint events; the filter only counts them.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } painted(paints);
    hero.installEventFilter(&painted);

    hero.show();
    QVERIFY(hero.isAnimating());
    QCOMPARE(hero.currentFrame().shown, 0);
    clock.advance(1750ms);
    QCoreApplication::processEvents();
    // 1.75 / 3.4 × 32 is 16.47, cut down to 16 characters.
    QCOMPARE(hero.shownText(), u"Tamso is ready f"_s);
    QVERIFY(paints > 0);

    // Minimised: the window system hides it, and the frames stop.
    hero.showMinimized();
    QCoreApplication::processEvents();
    QVERIFY(!hero.isAnimating());
    hero.showNormal();
    QCoreApplication::processEvents();
    QVERIFY(hero.isAnimating());

    hero.hide();
    QVERIFY(!hero.isAnimating());
    // Reset after hiding, so that paints from the time the hero was visible do not count against
    // it.
    paints = 0;
    clock.advance(1000ms);
    QCoreApplication::processEvents();
    QCOMPARE(paints, 0);
}

void TestWelcomeHero::gridStaysInItsBand()
{
    // Typing at full voice: the grid lights the most cells.
    VirtualClock clock(ReferenceDate::addSeconds(7000 + 0.5));
    WelcomeHero hero(clock, clock, 7.0);
    hero.resize(500, hero.sizeHint().height());
    // At 0.5 seconds the typing level is about 0.60. This guards the start time chosen above: a
    // quiet moment would light too few cells to prove anything.
    QVERIFY(hero.currentFrame().level > 0.5);
    const QImage shot = hero.grab().toImage();
    // The image is in device pixels while the layout constants are logical, so each point is
    // multiplied by the ratio before it is read.
    const qreal ratio = shot.devicePixelRatio();
    const int bandTop = WelcomeHero::padding + WelcomeHero::headerHeight + WelcomeHero::spacing;
    const int bandBottom = bandTop + WelcomeHero::gridHeight;
    // A point near the corner, inside the padding, gives the background colour that the gaps are
    // compared with.
    const QColor empty = shot.pixelColor(QPoint(2, 2) * ratio);
    int lit = 0;
    for (int x = WelcomeHero::padding; x < hero.width() - WelcomeHero::padding; ++x) {
        // Nothing between the header and the band, nor under the band before the caret's halo.
        for (int y : {bandTop - 2, bandBottom + 1, bandBottom + 5})
            QCOMPARE(shot.pixelColor(QPoint(x, y) * ratio), empty);
        lit += shot.pixelColor(QPoint(x, bandTop + WelcomeHero::gridHeight / 2) * ratio) != empty;
    }
    // Without this the checks on the gaps would also pass on a picture with no grid at all.
    QVERIFY(lit > 50);
}

void TestWelcomeHero::followsTheLanguage()
{
    // 3.5 seconds into the cycle is just past the 3.4 of typing, so shownText() is the whole
    // sentence and can be compared in full for each language.
    VirtualClock clock(ReferenceDate::addSeconds(7000 + 3.5));
    WelcomeHero hero(clock, clock, 7.0);
    QCOMPARE(hero.shownText(), englishLine);
    // The new sentence is there at once, with no clock step or event loop in between, and the
    // upper-case code is accepted.
    hero.setLanguageCode(u"IS"_s);
    QCOMPARE(hero.characters().size(), 42);
    QCOMPARE(hero.shownText(), icelandic);
    // A language without a sentence goes back to English and does not keep the Icelandic from
    // before.
    hero.setLanguageCode(u"ja"_s);
    QCOMPARE(hero.shownText(), englishLine);
}

TAMSO_TEST_MAIN(TestWelcomeHero)
#include "TestWelcomeHero.moc"
