#pragma once

#include "platform/Scheduler.h"

#include <QStringList>
#include <QStringView>
#include <QWidget>

#include <memory>

class Clock;

// The welcome page's demonstration: the demo sentence of the user's language
// typed out behind a caret, over a moving voice grid, "Listening" while it
// types and "Ready" after, the sentence fading before the next cycle. Every
// frame is a pure function of the clock's time, so all heroes on screen show
// the same moment; it redraws only while it is shown. Purely decorative:
// assistive tools do not see it.
class WelcomeHero final : public QWidget
{
    Q_OBJECT

public:
    static constexpr double typingSeconds = 3.4;
    static constexpr double fadeStart = 6.2;
    static constexpr double fadeSpeed = 2;
    static constexpr Scheduler::Duration frameInterval {34};
    static constexpr int padding = 18;
    static constexpr int spacing = 12;
    static constexpr int headerHeight = 16;
    static constexpr int gridHeight = 22;
    static constexpr QSize caretSize {2, 17};

    // One frame's state.
    struct Frame
    {
        // How many of the sentence's characters show.
        qsizetype shown = 0;
        // The typed text's opacity; the caret never fades.
        double opacity = 1;
        // The voice grid's level, 0 to 1.
        double level = 0;
        QStringView label;
        // The status square's opacity.
        double squareOpacity = 0;
    };

    // Where in its cycle of `period` a moment `seconds` after 2001-01-01 UTC
    // lies: in [0, period), also before 2001; 0 for a period that is not a
    // positive number.
    static double phase(double seconds, double period);
    // The frame at `t` into the cycle, for a sentence of `characters` characters.
    static Frame frame(double t, qsizetype characters);

    WelcomeHero(const Clock& clock, Scheduler& scheduler, double period, QWidget* parent = nullptr);
    ~WelcomeHero() override;

    // The language whose sentence is typed; "" is automatic.
    void setLanguageCode(const QString& code);
    // The sentence as typed, character by character.
    const QStringList& characters() const { return m_characters; }
    double period() const { return m_period; }

    // The frame the clock shows now, and the part of the sentence it types.
    Frame currentFrame() const;
    QString shownText() const;
    bool isAnimating() const { return m_frames != nullptr; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double secondsNow() const;

    const Clock& m_clock;
    Scheduler& m_scheduler;
    const double m_period;
    QString m_languageCode;
    QStringList m_characters;
    std::unique_ptr<ScheduledTask> m_frames;
};
