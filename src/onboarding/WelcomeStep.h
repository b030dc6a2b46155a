#pragma once

#include "design/TamsoGlyph.h"

#include <QWidget>

class Clock;
class GridFrame;
class ProductProofRow;
class Scheduler;
class SettingsStore;
class TamsoLabel;
class WelcomeHero;

// Onboarding's welcome page: the hero typing the demo sentence of the user's
// language, the product's figures, three rows of what it is worth, and the
// note on the benchmark. Nothing on it reacts to the user.
class WelcomeStep final : public QWidget
{
    Q_OBJECT

public:
    static constexpr double heroPeriod = 7.0;

    WelcomeStep(SettingsStore& settings, const Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);

    WelcomeHero* hero() const { return m_hero; }
    ProductProofRow* proofRow() const { return m_proofRow; }
    GridFrame* valueCard() const { return m_valueCard; }
    TamsoLabel* footnoteText() const { return m_footnote; }

private:
    QWidget* valueRow(TamsoGlyph glyph, const QString& title, const QString& detail, QWidget* parent);
    QWidget* footnote(const QString& number, const QString& text);

    SettingsStore& m_settings;
    WelcomeHero* m_hero = nullptr;
    ProductProofRow* m_proofRow = nullptr;
    GridFrame* m_valueCard = nullptr;
    TamsoLabel* m_footnote = nullptr;
};
