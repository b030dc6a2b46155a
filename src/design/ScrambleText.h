#pragma once

#include <QStringList>
#include <QWidget>

#include <chrono>
#include <memory>

class QRandomGenerator;
class ScheduledTask;
class Scheduler;

// One line of text that, each time its trigger turns true, runs through random
// characters and reveals itself again from the leading edge in about a third
// of a second. Its size is always that of the real text; font and colour come
// from the surroundings.
class ScrambleText : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds frameInterval {34};
    static constexpr int revealFrames = 10;

    ScrambleText(const QString& text, bool trigger, Scheduler& scheduler, QRandomGenerator& random,
                 QWidget* parent = nullptr);
    ~ScrambleText() override;

    QString text() const { return m_text; }
    // A different text ends any scramble and shows at once.
    void setText(const QString& text);

    bool trigger() const { return m_trigger; }
    // Only a change to true scrambles.
    void setTrigger(bool trigger);

    // What is shown: the real text at rest, a scrambled frame while it runs.
    QString display() const { return m_display; }
    bool isScrambling() const { return m_frameTask != nullptr; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // What is shown changed: a frame of the scramble, or the real text.
    void displayChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scramble();
    void showFrame(int frame);
    void scheduleNextFrame();
    void stopScramble();
    void setDisplay(const QString& display);

    QString m_text;
    bool m_trigger;
    Scheduler& m_scheduler;
    QRandomGenerator& m_random;
    QString m_display;
    QStringList m_characters; // the text's user-perceived characters when the scramble began
    int m_frame = 0;
    std::unique_ptr<ScheduledTask> m_frameTask;
};
