#include "core/ReferenceDate.h"

#include <cmath>

namespace {
// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 referenceMSecsSinceEpoch = 978'307'200'000;
} // namespace

namespace ReferenceDate {

double secondsTo(const QDateTime& moment)
{
    return double(moment.toMSecsSinceEpoch() - referenceMSecsSinceEpoch) / 1000.0;
}

QDateTime addSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + referenceMSecsSinceEpoch, Qt::UTC);
}

} // namespace ReferenceDate
