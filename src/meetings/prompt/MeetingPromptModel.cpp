/*
 * Stores the spec before signalling, so slots of specChanged() already read the new question, or
 * none.
 */
#include "meetings/prompt/MeetingPromptModel.h"

MeetingPromptModel::MeetingPromptModel(const Clock& clock, QObject* parent)
    : FloatingPanelModel(clock, parent)
{
}

MeetingPromptModel::~MeetingPromptModel() = default;

void MeetingPromptModel::setSpec(std::optional<MeetingPromptSpec> spec)
{
    m_spec = std::move(spec);
    emit specChanged();
}
