#pragma once

#include "meetings/prompt/FloatingPanelModel.h"
#include "meetings/prompt/MeetingPromptSpec.h"

#include <optional>

// The prompt card's state: what it asks, none while no prompt is open.
class MeetingPromptModel final : public FloatingPanelModel
{
    Q_OBJECT

public:
    explicit MeetingPromptModel(const Clock& clock, QObject* parent = nullptr);
    ~MeetingPromptModel() override;

    const std::optional<MeetingPromptSpec>& spec() const { return m_spec; }
    void setSpec(std::optional<MeetingPromptSpec> spec);

signals:
    // On every assignment of the question.
    void specChanged();

private:
    std::optional<MeetingPromptSpec> m_spec;
};
