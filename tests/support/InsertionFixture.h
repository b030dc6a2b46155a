#pragma once

#include "insertion/InsertionProbe.h"
#include "insertion/ProbeLog.h"
#include "insertion/TargetApplicationTracker.h"
#include "insertion/TextInsertionService.h"
#include "platform/fake/FakeAccessibilityTrust.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/FakeFocusedElement.h"
#include "platform/fake/FakeKeySynth.h"
#include "platform/fake/FakeWindowSystem.h"
#include "platform/fake/VirtualClock.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// The insertion service on fakes: this app is process 1, "Editor" (100) and
// "Browser" (200) run, the editor is in front, activation succeeds at once.
struct InsertionFixture
{
    static constexpr qint32 ownProcess = 1;
    static constexpr qint32 editor = 100;
    static constexpr qint32 browser = 200;

    InsertionFixture()
    {
        windows.addApplication({ownProcess, 1, u"Tamso Rorev"_s});
        windows.addApplication({editor, 0x100, u"Editor"_s});
        windows.addApplication({browser, 0x200, u"Browser"_s});
        windows.bringToFront(editor, false);
        // The target (the application in front) pastes at once, reading the clipboard
        // its shortcut pastes from.
        keys.onChordInTarget([this](const KeyChord&) {
            const quint64 reader = windows.frontmostApplication() ? windows.frontmostApplication()->window : 0;
            clipboard.readFromOutside(reader);
            primarySelection.readFromOutside(reader);
        });
    }

    QTemporaryDir logs;
    VirtualClock clock;
    FakeAccessibilityTrust trust;
    FakeWindowSystem windows {clock, ownProcess};
    FakeFocusedElement focus;
    FakeKeySynth keys;
    FakeClipboard clipboard;
    FakeClipboard primarySelection;
    InsertionProbe probe;
    ProbeLog probeLog {logs.filePath(u"caret-probe.log"_s)};
    TextInsertionService service {{trust, windows, focus, keys, clipboard, primarySelection, clock, probe, probeLog}};
};
