#pragma once

#include <QString>

// What a live insertion session has typed into the target so far. It only grows,
// and only by text that was typed.
struct AppendOnlyTranscriptState
{
    QString insertedText;

    friend bool operator==(const AppendOnlyTranscriptState&, const AppendOnlyTranscriptState&) = default;
};
