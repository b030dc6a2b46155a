#pragma once

class QWidget;

// Placing the app's own top-level windows.
namespace WindowPlacement {

// Moves the window, frame included, to the centre of its screen's available
// area (the primary screen's before it was first shown).
void centre(QWidget& window);
// Shows the window, restoring it when minimised, raises it and asks for the focus. The window manager may
// refuse the focus (focus-stealing prevention); the window still shows.
void bringToFront(QWidget& window);

} // namespace WindowPlacement
