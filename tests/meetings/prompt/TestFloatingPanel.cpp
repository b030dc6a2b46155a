/*
 * Checks where a floating panel puts its window, when it orders the window to the front and when
 * it takes it out again. Each test builds a panel around a fake window, presents and dismisses it
 * through one model, and moves a virtual clock by hand, so nothing waits in real time. Desk and
 * model are built on that same clock, which lets a reveal start noted by the model be compared
 * with the test's own now.
 */
#include "FakePanelWindow.h"
#include "PromptFakes.h"
#include "TestMain.h"
#include "meetings/prompt/FloatingPanel.h"
#include "meetings/prompt/FloatingPanelModel.h"

#include <QTest>

using namespace std::chrono_literals;

// QTest keeps a data column by its meta-type, so the enum is declared to that system for
// placement_data() and QFETCH.
Q_DECLARE_METATYPE(FloatingPanel::Placement)

// Where a floating meeting card shows, and when its window leaves.
class TestFloatingPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void placement_data();
    void placement();
    void withoutAScreenTheWindowStaysWhereItWas();
    void theWindowLeavesAfterTheHideUnlessPresentedAgain();
    void presentingAgainReplaysTheReveal();

private:
    std::unique_ptr<FloatingPanel> make(QSize size);

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<CardDesk> m_desk;
    std::unique_ptr<FloatingPanelModel> m_model;
    // Not owned: make() moves the window into the panel it returns, so this is good only while
    // that panel lives.
    FakePanelWindow* m_window = nullptr;
};

// QTest calls this before each test and each data row, so a row starts with a fresh clock and
// desk.
void TestFloatingPanel::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_desk = std::make_unique<CardDesk>(*m_clock);
    m_model = std::make_unique<FloatingPanelModel>(*m_clock);
}

void TestFloatingPanel::cleanup()
{
    // Reverse order of init(): the clock, handed to the other two by reference, goes last.
    m_model.reset();
    m_desk.reset();
    m_clock.reset();
}

std::unique_ptr<FloatingPanel> TestFloatingPanel::make(QSize size)
{
    auto window = std::make_unique<FakePanelWindow>();
    // Taken before the move below, which leaves the local pointer empty.
    m_window = window.get();
    return std::make_unique<FloatingPanel>(FloatingPanel::Dependencies {
        .window = std::move(window),
        .size = [size] { return size; },
        .context = m_desk->context(),
    });
}

void TestFloatingPanel::placement_data()
{
    QTest::addColumn<FloatingPanel::Placement>("placement");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<std::optional<QRect>>("frontWindow");
    QTest::addColumn<QPoint>("origin");

    const auto centre = FloatingPanel::Placement::TopCenter;
    const auto corner = FloatingPanel::Placement::TopRight;
    const std::optional<QRect> none;
    const std::optional<QRect> onSecond = QRect(2000, 100, 800, 600);
    // The prompt's middle is 740 + 220 = 960. The badge ends at 1570 + 336 = 1906, which with the
    // margin of 14 used further down makes 1920.
    QTest::newRow("prompt") << centre << QSize(440, 168) << none << QPoint(740, 37);
    QTest::newRow("badge") << corner << QSize(336, 78) << none << QPoint(1570, 37);
    QTest::newRow("prompt, window in front on the second screen")
        << centre << QSize(440, 168) << onSecond << QPoint(1920 + 640 - 220, 10);
    QTest::newRow("badge, window in front on the second screen")
        << corner << QSize(336, 78) << onSecond << QPoint(1920 + 1280 - 336 - 14, 10);
    // A window in front on the primary screen gives the same origin as no window at all.
    QTest::newRow("prompt, window in front on the primary screen")
        << centre << QSize(440, 168) << std::optional<QRect>(QRect(100, 100, 400, 300)) << QPoint(740, 37);
    // The left edge is 960 - 220.5 = 739.5, which rounds to 740. Rounding the half width up first
    // would give 960 - 221 = 739.
    QTest::newRow("odd width, rounded once") << centre << QSize(441, 168) << none << QPoint(740, 37);
}

void TestFloatingPanel::placement()
{
    QFETCH(FloatingPanel::Placement, placement);
    QFETCH(QSize, size);
    QFETCH(std::optional<QRect>, frontWindow);
    QFETCH(QPoint, origin);

    // Attached in all rows, so the rows without a front window also show that a second screen
    // alone does not draw the panel over.
    m_desk->screens.attached.append({QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)});
    if (frontWindow) {
        m_desk->windows.addApplication({.processId = 42});
        m_desk->windows.bringToFront(42);
        m_desk->windows.frontWindowFrame = frontWindow;
    }
    const auto panel = make(size);
    panel->present(*m_model, placement);
    QCOMPARE(m_window->frame(), QRect(origin, size));
    QVERIFY(m_window->isVisible());
}

void TestFloatingPanel::withoutAScreenTheWindowStaysWhereItWas()
{
    const auto panel = make({440, 168});
    panel->present(*m_model, FloatingPanel::Placement::TopCenter);
    // With no screen left there is nothing to place against: the next present has to keep the old
    // frame and still show the window.
    m_desk->screens.attached.clear();
    panel->dismiss(*m_model);
    m_clock->advance(1s);
    panel->present(*m_model, FloatingPanel::Placement::TopCenter);
    QCOMPARE(m_window->frame(), QRect(740, 37, 440, 168));
    QVERIFY(m_window->isVisible());
    QVERIFY(m_model->isShowing());
}

void TestFloatingPanel::theWindowLeavesAfterTheHideUnlessPresentedAgain()
{
    const auto panel = make({336, 78});
    // Dismissing a panel that was not presented must not order its window out.
    panel->dismiss(*m_model);
    QCOMPARE(m_model->isShowing(), false);
    QCOMPARE(m_window->outOrders, 0);

    panel->present(*m_model, FloatingPanel::Placement::TopRight);
    m_clock->advance(1s);
    panel->dismiss(*m_model);
    QCOMPARE(m_model->revealStart(), m_clock->now());
    // The two steps close in on the end of the hide: still in at 469 ms, out at 470 ms.
    m_clock->advance(469ms);
    QVERIFY(m_window->isVisible());
    m_clock->advance(1ms);
    QVERIFY(!m_window->isVisible());

    // Presented again during the hide: the window stays.
    panel->present(*m_model, FloatingPanel::Placement::TopRight);
    panel->dismiss(*m_model);
    m_clock->advance(200ms);
    panel->present(*m_model, FloatingPanel::Placement::TopRight);
    m_clock->advance(2s);
    QVERIFY(m_window->isVisible());
    // The one order-out is from the finished hide above. The second hide's was due 270 ms after
    // the last present and must not have taken the window away.
    QCOMPARE(m_window->outOrders, 1);
}

void TestFloatingPanel::presentingAgainReplaysTheReveal()
{
    const auto panel = make({440, 168});
    panel->present(*m_model, FloatingPanel::Placement::TopCenter);
    m_clock->advance(3s);
    // Switched off between the two presents, so the second must ask again instead of keeping the
    // first answer.
    m_desk->compositor.running = false;
    panel->present(*m_model, FloatingPanel::Placement::TopCenter);
    QCOMPARE(m_model->revealStart(), m_clock->now());
    // Each time ordered in, told whether a compositor runs.
    QCOMPARE(m_window->frontOrders, (QList<bool> {true, false}));
}

TAMSO_TEST_GUILESS_MAIN(TestFloatingPanel)
#include "TestFloatingPanel.moc"
