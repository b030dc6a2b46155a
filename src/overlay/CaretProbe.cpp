/*
 * Logs at a fixed interval how the caret lookup goes for the target application. start() raises
 * the insertion probe's switch, writes one opening line and sets up the repeating report(). A
 * report walks through the lookup's stages, target, focused element, selection, character bounds
 * and marker range, and writes lines as it goes, so the log shows how far it came. A missing
 * target, focus or selection ends that round; the next one starts afresh.
 */
#include "overlay/CaretProbe.h"

#include "insertion/InsertionProbe.h"
#include "insertion/ProbeLog.h"
#include "overlay/CaretLocator.h"
#include "overlay/ProbeText.h"
#include "platform/AccessibilityReader.h"
#include "platform/WindowSystem.h"

using namespace Qt::StringLiterals;

namespace {

QString rectOrNil(const std::optional<QRectF>& rect)
{
    return rect ? ProbeText::rect(*rect) : u"nil"_s;
}

} // namespace

CaretProbe::CaretProbe(Dependencies dependencies)
    : m_services(std::move(dependencies))
{
}

CaretProbe::~CaretProbe() = default;

void CaretProbe::start()
{
    // The timer doubles as the started flag, so a second call neither logs again nor adds another
    // task.
    if (m_timer)
        return;
    m_services.probe.enable();
    m_services.log.append(u"PROBE started trusted="_s + ProbeText::boolean(m_services.trusted()) + u" log="_s
                          + m_services.log.filePath());
    // The task calls back through `this`, so the probe must outlive its runs.
    m_timer = m_services.scheduler.repeating(reportInterval, [this] { report(); });
}

QString CaretProbe::resolvedText(const std::optional<CaretMark>& mark)
{
    if (!mark)
        return u"nil"_s;
    if (mark->kind == CaretMark::Kind::field)
        return u"field("_s + ProbeText::rect(mark->rect) + u')';
    return u"caret("_s + ProbeText::rect(mark->rect) + u" field="_s + rectOrNil(mark->field) + u')';
}

void CaretProbe::report()
{
    ProbeLog& log = m_services.log;
    AccessibilityReader& reader = m_services.reader;
    CaretLocator& locator = m_services.locator;
    // Asked anew in every round, so a change while the probe runs shows in the log.
    const QString trusted = ProbeText::boolean(m_services.trusted());
    const std::optional<qint32> target = m_services.targetProcessId();
    if (!target) {
        log.append(u"PROBE trusted="_s + trusted + u" target=nil"_s);
        return;
    }
    const std::optional<RunningApplication> application = m_services.windows.runningApplication(*target);
    const QString name =
        application && !application->localizedName.isEmpty() ? ProbeText::foreign(application->localizedName) : u"?"_s;

    // Covers the rest of the round, including the passes that the locator opens itself.
    const AccessibilityPass pass(reader);
    const std::optional<CaretLocator::Focus> focus = locator.focusedElement(*target);
    if (!focus) {
        log.append(u"PROBE trusted="_s + trusted + u" app="_s + name + u" focusedElement=nil (app AND system-wide)"_s);
        return;
    }
    if (focus->systemWide)
        log.append(u"PROBE   focusedElement came from the SYSTEM-WIDE query"_s);
    const AccessibleElement& element = focus->element;
    const std::optional<QString> role = reader.role(element).value;

    const std::optional<qint64> loc = locator.selectionCaretIndex(element);
    if (!loc) {
        log.append(u"PROBE app="_s + name + u" role="_s + (role ? ProbeText::foreign(*role) : u"?"_s)
                   + u" selectedTextRange=FAILED"_s);
        return;
    }
    const std::optional<QRectF> forward = locator.characterBounds(element, *loc);
    // A caret at 0 has no character before it and logs "nil" for it.
    const std::optional<QRectF> back = *loc >= 1 ? locator.characterBounds(element, *loc - 1) : std::nullopt;
    log.append(u"PROBE   loc="_s + QString::number(*loc) + u" fwd="_s + rectOrNil(forward) + u" back="_s
               + rectOrNil(back));

    const AccessibilityRead<TextMarkerRange> marker = reader.selectedTextMarkerRange(element);
    if (!marker.value) {
        // The error tells which of the two marker reads failed: here the range itself, further
        // down its bounds.
        log.append(u"PROBE   selectedTextMarkerRange=FAILED("_s + QString::number(marker.error) + u')');
    } else if (const AccessibilityRead<QRectF> bounds = reader.boundsForTextMarkerRange(element, *marker.value);
               bounds.value) {
        log.append(u"PROBE   markerBounds="_s + ProbeText::rect(*bounds.value));
    } else {
        log.append(u"PROBE   markerRange=ok boundsForMarkerRange=FAILED("_s + QString::number(bounds.error) + u')');
    }

    // Failed reads are logged as zeros, so a zero field here may mean no answer. The size is spelt
    // out because a default QSizeF is -1 by -1.
    const QPointF position = reader.position(element).value.value_or(QPointF());
    const QSizeF size = reader.size(element).value.value_or(QSizeF(0, 0));
    // mark() does the whole lookup again, with its own focus query, so "resolved=" is the
    // locator's real answer and not one pieced together from the reads above.
    log.append(u"PROBE app="_s + name + u" loc="_s + QString::number(*loc) + u" field="_s + ProbeText::point(position)
               + u'/' + ProbeText::size(size) + u" resolved="_s + resolvedText(locator.mark(*target)));
}
