#pragma once

#include <QString>

// One speaker's share of a meeting's talk. Computed when shown or sent, never stored.
struct TalkShare
{
    QString speaker;
    // Total speaking time, whatever the share was computed from.
    double seconds = 0;
    // Fraction of the whole, 0 to 1.
    double share = 0;

    const QString& id() const { return speaker; }

    friend bool operator==(const TalkShare&, const TalkShare&) = default;
};
