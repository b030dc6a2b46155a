#pragma once

#include <Qt>

class QRegion;
class QWidget;

// What makes a floating card's window on X11: override-redirect, so no window
// manager places, decorates, focuses or stacks it; on every desktop and above
// full-screen windows; never taking the keyboard focus, so words keep landing in
// the field the user was in.
namespace FloatingWindow {

Qt::WindowFlags flags();
// Gives a top-level widget made with flags() the attributes that go with them.
void prepare(QWidget& window);
// Without a compositor the see-through parts would be black: the window shows
// only what is drawn. An empty mask would mean none at all, so a window with
// nothing drawn yet keeps a single pixel.
void maskTo(QWidget& window, const QRegion& drawn);

} // namespace FloatingWindow
