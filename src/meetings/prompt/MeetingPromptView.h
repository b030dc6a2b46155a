#pragma once

#include "meetings/prompt/MeetingPromptSpec.h"
#include "overlay/CardSurface.h"
#include "overlay/RevealTicker.h"

#include <QRectF>
#include <QRegion>
#include <QStringList>
#include <QWidget>

#include <optional>

class Clock;
class MeetingPromptController;
class MeetingPromptModel;
class QGraphicsOpacityEffect;
class QRandomGenerator;
class Scheduler;
class TamsoButton;
class TamsoScrambleButton;

// The prompt card: the mark and "TAMSO ROREV", the question as a title, up to
// three lines of detail, and one or two answers. It assembles from cells when
// its model starts showing and comes apart when it hides, computing each frame
// from the clock. Texts from outside (titles of calls and events) are drawn as
// plain text. The buttons never take the keyboard focus, and their presses go
// to the controller, which ignores them when no prompt is open.
class MeetingPromptView final : public QWidget
{
    Q_OBJECT

public:
    struct Dependencies
    {
        MeetingPromptModel& model;
        MeetingPromptController& answers;
        const Clock& clock;
        Scheduler& scheduler;
        QRandomGenerator& random;
    };

    static constexpr int panelWidth = 440;
    static constexpr int smallestPanelHeight = 168;
    static constexpr double cardWidth = 416;
    // Around the card inside its window, for its shadow.
    static constexpr double inset = 12;
    static constexpr double slide = 18;
    static constexpr int detailLineLimit = 3;
    static constexpr CardShadow shadow {0.16, 20, {0, 8}};

    explicit MeetingPromptView(Dependencies dependencies, QWidget* parent = nullptr);
    ~MeetingPromptView() override;

    // The window for a prompt: 440 × 168, taller when its detail needs it, so
    // no line and no button is ever cut off.
    static QSize panelSize(const std::optional<MeetingPromptSpec>& spec);

    // Where everything sits at a reveal, in the view's coordinates.
    struct Layout
    {
        QRectF card;
        QRectF header;
        QRectF title;
        QRectF detail;
        QRectF buttonRow;
    };
    static Layout layout(const std::optional<MeetingPromptSpec>& spec, double reveal, bool compositing = true);
    // The detail as drawn: wrapped to the card, the last of three lines cut short.
    static QStringList detailLines(const QString& detail);
    // The title as drawn: one line, cut short where the card cannot hold it.
    static QString shownTitle(const QString& title);

    // How far the card is built now: 0 withdrawn, 1 whole.
    double reveal() const;
    // How far the card is built as drawn: without a compositor, as the last
    // frame laid it, so that the window's shape and its pixels show the same
    // cells (a cell in one and not in the other would show black).
    double shownReveal() const;
    // The cells laid so far, then the card: for windows that cannot be see-through.
    QRegion drawnRegion() const;
    void setCompositing(bool compositing);
    bool isCompositing() const { return m_compositing; }

    // The prompt the card shows: the one on screen, and while it hides, the
    // one it showed last.
    const std::optional<MeetingPromptSpec>& shownSpec() const { return m_shown; }
    TamsoButton& primaryButton() { return *m_primary; }
    TamsoScrambleButton& secondaryButton() { return *m_secondary; }

    // The view for a card shown inside a window (onboarding's sample), where
    // no panel edge may cut its shadow: the card with the shadow's whole reach
    // on every side.
    static QSize sizeWithWholeShadow(const std::optional<MeetingPromptSpec>& spec);
    // Puts the card where sizeWithWholeShadow() leaves that room around it.
    void keepWholeShadow();

    // A card for show, as onboarding's sample: its buttons answer nothing,
    // whatever presses them, and assistive tools pass over it and them, so
    // nothing reached through it can answer a real prompt open meanwhile.
    void setForShow();
    bool isForShow() const { return m_forShow; }

    // The card at `reveal` (its buttons are widgets of their own).
    void paintCard(QPainter& painter, double reveal) const;

signals:
    // The drawn part changed: a frame of the reveal, or another prompt.
    void drawnRegionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followSpec();
    void followReveal();
    void frame();
    void placeButtons(double reveal);
    // layout() for the shown prompt, moved by the card's shift.
    Layout placed(double reveal) const;

    MeetingPromptModel& m_model;
    MeetingPromptController& m_answers;
    bool m_forShow = false;
    // Where the card sits beyond where layout() puts it.
    QPointF m_cardShift;
    const Clock& m_clock;
    std::optional<MeetingPromptSpec> m_shown;
    QStringList m_detailLines;
    TamsoButton* m_primary;
    TamsoScrambleButton* m_secondary;
    QGraphicsOpacityEffect* m_primaryFade;
    QGraphicsOpacityEffect* m_secondaryFade;
    bool m_compositing = true;
    // The reveal of the last frame.
    std::optional<double> m_frameReveal;
    CardSurface m_surface {shadow};
    RevealTicker m_revealTicker;
};
