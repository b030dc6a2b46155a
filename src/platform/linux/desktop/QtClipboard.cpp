/*
 * Gives access to one QClipboard selection and, on X11, counts who reads it. The constructor looks
 * up the atoms and the id mask before it installs the event filter, since the filter compares each
 * request with them. The filter tallies requests per X client, and readCountBy finds the tally by
 * masking its window the same way. Off X11 the filter is not installed and read counts stay 0.
 */
#include "platform/linux/desktop/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// Waits for the server's reply, so it is kept to construction. The reply is malloc'd by xcb and
// freed here; without one the result is XCB_ATOM_NONE, which is 0.
quint32 internAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const quint32 atom = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

QtClipboard::QtClipboard(QClipboard::Mode mode, QObject* parent)
    : QObject(parent)
    , m_mode(mode)
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode changed) {
        if (changed == m_mode) {
            ++m_changeCount;
        }
    });
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    m_selectionAtom =
        m_mode == QClipboard::Selection ? quint32(XCB_ATOM_PRIMARY) : internAtom(x11->connection(), "CLIPBOARD");
    m_targetsAtom = internAtom(x11->connection(), "TARGETS");
    m_resourceIdMask = xcb_get_setup(x11->connection())->resource_id_mask;
    m_timestampAtom = internAtom(x11->connection(), "TIMESTAMP");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool QtClipboard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client with SendEvent, so it is masked off
    // before the comparison.
    if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
        const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
        if (request->selection == m_selectionAtom && request->target != m_targetsAtom
            && request->target != m_timestampAtom) {
            // Ids of one client differ only in the mask bits: with mask 0x1fffff, requestor
            // 0x2400007 counts under 0x2400000.
            ++m_reads[request->requestor & ~m_resourceIdMask];
        }
    }
    // False lets Qt handle the request; true would swallow it and leave the reader without an
    // answer.
    return false;
}

quint64 QtClipboard::readCountBy(quint64 window) const
{
    if (window == 0 || m_selectionAtom == 0) {
        return 0;
    }
    return m_reads.value(quint32(window) & ~m_resourceIdMask);
}

ClipboardContents QtClipboard::contents() const
{
    // Copied out at once: the owner's data is only ours to read while it owns it.
    ClipboardContents contents;
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData(m_mode)) {
        for (const QString& format : data->formats()) {
            contents.formats.append({format, data->data(format)});
        }
    }
    return contents;
}

QString QtClipboard::text() const
{
    return QGuiApplication::clipboard()->text(m_mode);
}

bool QtClipboard::writeText(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of the data, so it is not deleted here. Whether the write
    // worked is then judged by who owns the selection.
    clipboard->setMimeData(data, m_mode);
    return m_mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
}

void QtClipboard::write(const ClipboardContents& contents)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (contents.isEmpty()) {
        clipboard->clear(m_mode);
        return;
    }
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : contents.formats) {
        data->setData(format, bytes);
    }
    clipboard->setMimeData(data, m_mode);
}
