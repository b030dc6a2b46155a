#include "platform/linux/desktop/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QtClipboard::QtClipboard(QClipboard::Mode mode, QObject* parent)
    : QObject(parent)
    , m_mode(mode)
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode changed) {
        if (changed == m_mode) {
            ++m_changeCount;
        }
    });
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
