#pragma once

class QWidget;

// Leaves `widget` out of what assistive tools read: decorative marks, and the
// parts of a row that reads out as one sentence.
void hideFromAccessibility(QWidget& widget);
