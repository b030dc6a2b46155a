#pragma once

class QWidget;

// Leaves `widget` out of what assistive tools read: decorative marks, and the
// parts of a row that reads out as one sentence. Call it before the widget is
// first asked for its accessible interface (in its constructor).
void hideFromAccessibility(QWidget& widget);
