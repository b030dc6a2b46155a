#pragma once

#include <QString>

class QLabel;
class QWidget;
class TamsoLabel;

// The texts every settings page sets in its rows.
namespace SettingsLabels {

// A row's label: sans 13 in ink, shown as written.
QLabel* rowLabel(const QString& text, QWidget* parent);
// A help text under or beside a control: sans 12 in alpha48, lines 1.5 apart, wrapping.
TamsoLabel* helpText(const QString& text, QWidget* parent);

} // namespace SettingsLabels
