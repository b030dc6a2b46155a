/*
 * Wires a caret glow controller, a caret locator and a target tracker to fake windows, screens,
 * focus and accessibility answers, with one virtual clock as both clock and scheduler, so time
 * passes only as a test advances it. A test scripts the field with caretAt() or fieldOnly(), calls
 * glow.start(), then speak(), then advance(), and reads the result from window and model. speak()
 * has to come after start(), because a start that takes effect clears the record of earlier words.
 * Member order matters: later members are built from the ones declared above them.
 */
#pragma once

#include "FakePanelWindow.h"
#include "InMemorySettings.h"
#include "insertion/TargetApplicationTracker.h"
#include "overlay/CaretGlowController.h"
#include "overlay/CaretLocator.h"
#include "platform/fake/FakeAccessibilityReader.h"
#include "platform/fake/FakeCompositingManager.h"
#include "platform/fake/FakeFocusedElement.h"
#include "platform/fake/FakeScreenLayout.h"
#include "platform/fake/FakeWindowSystem.h"
#include "platform/fake/VirtualClock.h"

using namespace Qt::StringLiterals;

// The caret glow with an editor in front whose focused field the test scripts,
// on a 1920 × 1080 screen, in virtual time.
struct GlowFixture
{
    static constexpr qint32 editorPid = 42;

    GlowFixture()
    {
        stored.settings.setCaretGlow(true);
        stored.settings.setAutoInsert(true);
        windows.addApplication({editorPid, 0x42, u"Editor"_s});
        windows.bringToFront(editorPid, false);
        focus.setFocused(editorPid, field);
    }

    // The caret as a bar (x, y, 0, h): the character after it starts there.
    void caretAt(QPointF top, double height = 18)
    {
        // Emptied first, so that a second call in the same test leaves no answers of the first.
        // For caretAt({500, 300}) the caret is at index 5 of 11, the character there covers (500,
        // 300, 8, 18) and the field is (450, 294, 300, 30).
        FakeAccessibilityReader::Script& script = reader.script(field);
        script = {};
        script.setFrame(QRectF(top.x() - 50, top.y() - 6, 300, height + 12));
        script.selection = {TextRange {5, 0}};
        script.count = {11};
        script.bounds = {{5, QRectF(top.x(), top.y(), 8, height)}};
    }
    // A field whose caret cannot be found.
    void fieldOnly(const QRectF& frame)
    {
        reader.script(field) = {};
        reader.script(field).setFrame(frame);
    }
    void loseField() { focus.setFocused(editorPid, std::nullopt); }
    void speak()
    {
        glow.setLastSpoke(clock.now());
        glow.setHasSpoken(true);
    }
    void advance(int milliseconds) { clock.advance(std::chrono::milliseconds(milliseconds)); }
    // Where the glow itself lies: the window less the room its halos take.
    QRect glowFrame() const
    {
        const int room = CaretGlowController::haloRoom;
        return window->frame() - QMargins(room, room, room, room);
    }

    VirtualClock clock;
    InMemorySettings stored;
    FakeWindowSystem windows {clock};
    TargetApplicationTracker tracker {windows};
    FakeFocusedElement focus;
    FakeAccessibilityReader reader;
    CaretLocator locator {focus, reader};
    FakeScreenLayout screens {{{QRect(0, 0, 1920, 1080), QRect(0, 27, 1920, 1053)}}};
    FakeCompositingManager compositor;
    const AccessibleElement field = FakeFocusedElement::element(u"/field"_s);
    // Not owned: the controller takes the window, and this only watches it. Declared before glow,
    // so that a window made while glow is constructed is not reset to null by this initialiser.
    FakePanelWindow* window = nullptr;
    CaretGlowController glow {{
        .settings = stored.settings,
        .locator = locator,
        .targetProcessId = [this] { return tracker.currentTargetProcessID(); },
        .screens = screens,
        .compositor = compositor,
        .makeWindow =
            [this](CaretGlowModel&) {
                auto made = std::make_unique<FakePanelWindow>();
                window = made.get();
                return made;
            },
        .clock = clock,
        .scheduler = clock,
    }};
    CaretGlowModel& model = glow.model();
};
