#pragma once

#include "audio/AudioDeviceCatalog.h"
#include "overlay/CardSurface.h"
#include "overlay/LayerCache.h"
#include "overlay/MicrophoneChoice.h"
#include "overlay/OverlayActions.h"
#include "overlay/RevealTicker.h"
#include "overlay/StreamingCaret.h"
#include "platform/Scheduler.h"

#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class Clock;
class DictationStatus;
class OverlayModel;
class QTextLayout;
class SettingsStore;

// The recording panel's card: the dictation's state as its title, the mark and
// mode word, the voice grid, one line of live transcript with the streaming
// caret and a copy button, and after some failures a microphone menu, "Try
// again" and a close button. A failure whose message the title's line cuts
// shows it whole, wrapped, in place of the grid (and the transcript's line). It assembles itself from cells over 0.42 s
// when the model starts showing and takes itself apart when it stops, computing each frame from the clock. Everything
// is painted here; nothing takes the keyboard focus, which belongs to the application being typed into.
class DictationOverlayView final : public QWidget
{
    Q_OBJECT

public:
    struct Dependencies
    {
        OverlayModel& model;
        SettingsStore& settings;
        AudioDeviceCatalog catalog;
        OverlayActions actions;
        const Clock& clock;
        Scheduler& scheduler;
    };

    // The card's shadow once built.
    static constexpr CardShadow shadow {0.16, 20, {0, 8}};
    // Transparent room around the card for its shadow.
    static constexpr double margin = 24;
    static constexpr int transcriptCharacters = 120;
    static constexpr Scheduler::Duration copiedFor {1200};
    static constexpr Scheduler::Duration pastePoll {10};
    static constexpr double disabledCopyOpacity = 0.28;

    explicit DictationOverlayView(Dependencies dependencies, QWidget* parent = nullptr);
    ~DictationOverlayView() override;

    // How far the card is built now: 0 withdrawn, 1 whole.
    double reveal() const;
    // How far the card is built as drawn: without a compositor, as the last
    // frame laid it, so that the window's shape and its pixels show the same
    // cells (a cell in one and not in the other would show black).
    double shownReveal() const;

    // The title for a dictation's state; a failure shows its message.
    static QString title(const DictationStatus& status);
    // The transcript's last 120 characters (as the reader counts them) on one
    // line; empty when nothing was said.
    static QString displayText(const QString& finalText, const QString& partialText);

    bool isCopyEnabled() const;
    bool didCopyTranscript() const { return m_didCopyTranscript; }
    bool isWaitingToCopy() const { return m_pasteWait != nullptr; }
    const StreamingCaret& caret() const { return m_caret; }
    MicrophoneChoice& microphones() { return m_microphones; }
    const MicrophoneChoice& microphones() const { return m_microphones; }

    // Where everything sits at a given reveal, in the view's coordinates.
    struct Layout
    {
        QRectF card;
        QRectF header;
        QRectF grid;
        // Null in the compact layout.
        QRectF transcriptRow;
        QRectF transcriptText;
        QPointF caretCentre;
        QRectF copyButton;
        // Null unless a failure's message shows whole: where it wraps. The
        // grid is not drawn then; in the full layout the message takes the
        // transcript's row, grown over the grid's place.
        QRectF message;
        // The width of the message's lines that start beside the mark (in the
        // compact card, from the title's line down); 0 when none do.
        double messageBesideMark = 0;
        // Null unless the microphone offer shows.
        QRectF rule;
        QRectF microphoneMenu;
        QRectF tryAgain;
        QRectF closeButton;
    };
    Layout layout(double reveal) const;
    // What is drawn now: the cells laid so far, then the card. For windows
    // that cannot be see-through.
    QRegion drawnRegion() const;

    // Without compositing nothing can be see-through: no shadow is drawn.
    void setCompositing(bool compositing);
    bool isCompositing() const { return m_compositing; }

    // The title as its line shows it: cut short when it does not fit.
    QString shownTitle(const Layout& layout) const;
    // The font of the failure's message in each layout.
    static QFont messageFont(bool compact);
    // The failure's message as its area shows it: whole where it fits, else
    // its lines that fit, the last ending in "…" (a text from outside may be
    // longer than any panel). Empty while no message shows.
    QString shownMessage(const Layout& layout) const;
    // The height the message `text` takes wrapped in its area.
    double messageHeight(const QString& text, const Layout& layout) const;

    // The card at `reveal`, with the rest of the state as it is now.
    void paintPanel(QPainter& painter, double reveal) const;

    // The buttons' actions, as a click runs them.
    void copyTranscript();
    void showMicrophoneMenu();

signals:
    // The drawn part changed: a frame of the reveal, or another layout.
    void drawnRegionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Target { None, Copy, MicrophoneMenu, TryAgain, Close };

    Target targetAt(QPointF point) const;
    void activate(Target target);
    void finishCopy();
    void setDidCopyTranscript(bool copied);
    void followReveal();
    void followStatus();
    void followOffer();
    QRectF modeRect(const Layout& layout) const;
    QRectF titleRect(const Layout& layout) const;
    void paintHeader(QPainter& painter, const Layout& layout) const;
    void paintTranscriptRow(QPainter& painter, const Layout& layout) const;
    void paintMessage(QPainter& painter, const Layout& layout) const;
    // Lays `lines` out in the message's area; returns the height they take.
    static double layOutMessage(QTextLayout& lines, const Layout& layout);
    // Whether the status is a failure the title's line cannot hold.
    bool showsMessage(const QRectF& header) const;
    void paintMicrophoneRow(QPainter& painter, const Layout& layout) const;
    // Where the microphone menu writes the chosen microphone's name.
    static QRectF microphoneNameRect(const Layout& layout);
    bool microphoneNameIsCut(const Layout& layout) const;
    bool isCompact() const;
    double gridTime() const;

    OverlayModel& m_model;
    SettingsStore& m_settings;
    OverlayActions m_actions;
    const Clock& m_clock;
    Scheduler& m_scheduler;
    MicrophoneChoice m_microphones;
    StreamingCaret m_caret;

    bool m_compositing = true;
    // The reveal of the last frame.
    std::optional<double> m_frameReveal;
    bool m_didCopyTranscript = false;
    bool m_listedOnce = false;
    // The last offer seen: the list is refreshed when it turns on, not on
    // every assignment.
    bool m_lastShowSwitchMic = false;
    Target m_pressed = Target::None;
    Target m_hovered = Target::None;
    std::optional<QPoint> m_dragOffset;

    CardSurface m_surface {shadow};
    // "Try again" in both looks: the same on every frame.
    mutable LayerCache m_tryAgainLayer[2];

    RevealTicker m_revealTicker;
    std::unique_ptr<ScheduledTask> m_gridTicker;
    std::unique_ptr<ScheduledTask> m_pasteWait;
    // Each copy clears the check mark 1.2 s later, also one a later copy renewed.
    std::vector<std::unique_ptr<ScheduledTask>> m_copyResets;
};
