#pragma once

class QWidget;

// Makes the kit's own accessible interfaces known to Qt; safe to call often.
// The widgets that need one call it themselves.
void installTamsoAccessibility();

// Tells assistive tools that the text `widget` reads as has changed.
void announceNameChange(QWidget& widget);

// Hides a purely decorative widget from assistive tools: it reports itself
// invisible, with no name, description or action. Also after the widget was
// first asked for its interface.
void hideFromAssistiveTools(QWidget& widget);
