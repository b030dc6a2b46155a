#pragma once

#include "platform/WindowSystem.h"

#include <QObject>

#include <optional>

// The application dictated text goes to: the last one other than this app that was
// seen in front. Clicking into our own panel or settings window leaves it in place;
// once known it is never forgotten. Create it early so it has seen the application
// the user was in before the first dictation.
class TargetApplicationTracker : public QObject
{
    Q_OBJECT

public:
    explicit TargetApplicationTracker(WindowSystem& windows, QObject* parent = nullptr);

    // Records `application` as the target unless it is nothing, this app, or ended.
    void consider(const std::optional<RunningApplication>& application);
    // Considers the application in front now, then answers the target. Every reader
    // of the target goes through here.
    std::optional<qint32> currentTargetProcessID();
    std::optional<qint32> lastExternalProcessID() const { return m_lastExternalProcessID; }

private:
    WindowSystem& m_windows;
    std::optional<qint32> m_lastExternalProcessID;
};
