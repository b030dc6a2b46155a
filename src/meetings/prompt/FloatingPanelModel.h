#pragma once

#include <QDateTime>
#include <QObject>

class Clock;

// Whether a floating card shows, and since when: every change of `isShowing`
// restarts the card's reveal (or its hide) at `revealStart`.
class FloatingPanelModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isShowing READ isShowing WRITE setIsShowing NOTIFY isShowingChanged)
    Q_PROPERTY(QDateTime revealStart READ revealStart WRITE setRevealStart NOTIFY revealStartChanged)

public:
    // Hidden, its reveal clock at the creation time.
    explicit FloatingPanelModel(const Clock& clock, QObject* parent = nullptr);
    ~FloatingPanelModel() override;

    bool isShowing() const { return m_isShowing; }
    void setIsShowing(bool showing);
    const QDateTime& revealStart() const { return m_revealStart; }
    void setRevealStart(const QDateTime& start);

signals:
    void isShowingChanged();
    void revealStartChanged();

private:
    bool m_isShowing = false;
    QDateTime m_revealStart;
};
