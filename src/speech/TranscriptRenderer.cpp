/*
 * Folds recognised tokens into a running transcript and renders live tokens as a tail that leaves
 * the caller's state alone.
 */
#include "speech/TranscriptRenderer.h"

using namespace Qt::StringLiterals;

namespace TranscriptRenderer {

void append(const QList<SonioxResult::Token>& tokens, State& state, bool speakerDiarization)
{
    for (const SonioxResult::Token& token : tokens) {
        const QString text = token.text.value_or(QString());
        if (!speakerDiarization) {
            state.text += text;
            continue;
        }
        if (text.isEmpty())
            continue;
        const QString speaker = token.speaker.value_or(state.activeSpeaker.value_or(u"1"_s));
        // On an empty state, "Hi" from 1 and "Yo" from 2 give "Speaker 1:Hi", then "Speaker 2:Yo"
        // on a new line.
        if (state.activeSpeaker != speaker) {
            if (!state.text.isEmpty())
                state.text += u'\n';
            state.text += u"Speaker "_s + speaker + u':';
            state.activeSpeaker = speaker;
        }
        state.text += text;
    }
}

QString continuation(const QList<SonioxResult::Token>& tokens, const State& state, bool speakerDiarization)
{
    if (tokens.isEmpty())
        return QString();
    // Only the active speaker is carried over, so append() sees no earlier text and the line break
    // is added below.
    State rendered {QString(), state.activeSpeaker};
    append(tokens, rendered, speakerDiarization);
    if (speakerDiarization && !state.text.isEmpty() && rendered.text.startsWith("Speaker "_L1))
        rendered.text.prepend(u'\n');
    return rendered.text;
}

} // namespace TranscriptRenderer
