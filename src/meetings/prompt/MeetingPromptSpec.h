#pragma once

#include <QString>

#include <functional>
#include <optional>

// One question of the prompt panel: a record offer, "Is the meeting over?" or
// a failed start. An empty action is none.
struct MeetingPromptSpec
{
    QString title;
    // Up to three lines under the title.
    QString detail;
    // The solid button's label.
    QString primary;
    // The quiet button's label; no second button without one.
    std::optional<QString> secondary;
    // Seconds after which the prompt closes by itself.
    std::optional<double> timeout;
    std::function<void()> onPrimary;
    std::function<void()> onSecondary;
    std::function<void()> onTimeout;
};
