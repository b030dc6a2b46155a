#pragma once

#include <QObject>

#include <optional>

// What the caret glow shows: a bar over the caret (of the caret line's height), or
// only the microphone chip on the field's bottom edge. Equal by kind and height.
struct CaretGlowKind
{
    // The caret line's height; nothing for the field chip.
    std::optional<double> caretHeight;

    static CaretGlowKind caret(double height) { return {height}; }
    static CaretGlowKind field() { return {}; }
    bool isField() const { return !caretHeight; }

    friend bool operator==(const CaretGlowKind&, const CaretGlowKind&) = default;
};

// The caret glow's state as its view draws it. Every assignment notifies, also of
// an equal value. GUI thread only.
class CaretGlowModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool speaking READ speaking WRITE setSpeaking NOTIFY speakingChanged)
    Q_PROPERTY(double pulse READ pulse WRITE setPulse NOTIFY pulseChanged)
    Q_PROPERTY(bool present READ present WRITE setPresent NOTIFY presentChanged)
    Q_PROPERTY(double flash READ flash WRITE setFlash NOTIFY flashChanged)

public:
    static constexpr double initialCaretHeight = 18;

    using QObject::QObject;

    const CaretGlowKind& kind() const { return m_kind; }
    void setKind(const CaretGlowKind& kind);
    // Words arrived within the last 0.7 s: the bar shows, the chip does not.
    bool active() const { return m_active; }
    void setActive(bool active);
    // Words arrived within the last 0.6 s: the bar glows.
    bool speaking() const { return m_speaking; }
    void setSpeaking(bool speaking);
    // 0...1, the bar's slow breathing.
    double pulse() const { return m_pulse; }
    void setPulse(double pulse);
    // The window is up and its content popped in.
    bool present() const { return m_present; }
    void setPresent(bool present);
    // The chip's brightening as it pops in, 1 down to 0.
    double flash() const { return m_flash; }
    void setFlash(double flash);

signals:
    void kindChanged();
    void activeChanged();
    void speakingChanged();
    void pulseChanged();
    void presentChanged();
    void flashChanged();

private:
    CaretGlowKind m_kind = CaretGlowKind::caret(initialCaretHeight);
    bool m_active = false;
    bool m_speaking = false;
    double m_pulse = 0;
    bool m_present = false;
    double m_flash = 0;
};
