#pragma once

#include "meetings/MeetingSegment.h"
#include "meetings/TalkShare.h"

#include <QList>

// Each speaker's share of a meeting's talk: by speaking time, or by words
// when the turns carry a second of timing or less.
namespace MeetingTalkRatio {

// Speakers in order of first appearance, not by share; empty when there is
// nothing to share. A turn that ends before it starts adds no time.
QList<TalkShare> shares(const QList<MeetingSegment>& segments);

} // namespace MeetingTalkRatio
