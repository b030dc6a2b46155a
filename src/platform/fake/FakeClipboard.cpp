/*
 * Holds clipboard contents in memory; outside copies and the app's own writes both raise the
 * change count, but only the latter are logged.
 */
#include "platform/fake/FakeClipboard.h"

using namespace Qt::StringLiterals;

ClipboardContents FakeClipboard::plainText(const QString& text)
{
    return {{{u"text/plain"_s, text.toUtf8()}}};
}

void FakeClipboard::copyFromOutside(const ClipboardContents& contents)
{
    m_contents = contents;
    ++m_changeCount;
}

QString FakeClipboard::text() const
{
    for (const auto& [format, bytes] : m_contents.formats) {
        if (format == u"text/plain"_s) {
            return QString::fromUtf8(bytes);
        }
    }
    return {};
}

bool FakeClipboard::writeText(const QString& text)
{
    // A refused write leaves contents, count and log untouched; write() ignores this switch.
    if (m_refusesWrites) {
        return false;
    }
    m_writes.append(u"text:"_s + text);
    m_contents = plainText(text);
    ++m_changeCount;
    return true;
}

void FakeClipboard::write(const ClipboardContents& contents)
{
    // Only the first format is logged, though all are stored.
    m_writes.append(contents.isEmpty() ? u"clear"_s : u"write:"_s + QString::fromUtf8(contents.formats.first().second));
    m_contents = contents;
    ++m_changeCount;
}
