#pragma once

#include "speech/SonioxResult.h"

#include <QList>
#include <QString>

#include <optional>

// Turns recognised tokens into text: plain concatenation, or with speaker
// separation, "Speaker N:" labels that start a new line whenever the speaker
// changes.
namespace TranscriptRenderer {

struct State
{
    QString text;
    // The speaker whose label was written last; absent while none was.
    std::optional<QString> activeSpeaker;

    friend bool operator==(const State&, const State&) = default;
};

// Appends the tokens' text to `state`. With speaker separation, a token
// without a speaker stays with the active one (the first with "1"), and empty
// tokens are skipped so they cannot write a label.
void append(const QList<SonioxResult::Token>& tokens, State& state, bool speakerDiarization);

// The text that continues `state` seamlessly, for the live tokens: it starts
// with a label only when the speaker changes, and such a label on a new line.
QString continuation(const QList<SonioxResult::Token>& tokens, const State& state, bool speakerDiarization);

} // namespace TranscriptRenderer
