#pragma once

#include "platform/Clipboard.h"

#include <QHash>
#include <QStringList>

// An in-memory clipboard that logs every write, so tests can tell the order of
// pastes and restores.
class FakeClipboard final : public Clipboard
{
public:
    // Another application copies something: the count grows, as on a real desktop.
    void copyFromOutside(const ClipboardContents& contents);
    void setRefusesWrites(bool refuses) { m_refusesWrites = refuses; }
    // The application that owns `window` reads the contents, as a paste into it does.
    void readFromOutside(quint64 window) { ++m_reads[window]; }
    // "text:<text>" for writeText, "write:<first format's bytes>" or "clear" for write.
    QStringList writes() const { return m_writes; }

    quint64 changeCount() const override { return m_changeCount; }
    ClipboardContents contents() const override { return m_contents; }
    quint64 readCountBy(quint64 window) const override { return window ? m_reads.value(window) : 0; }
    QString text() const override;
    bool writeText(const QString& text) override;
    void write(const ClipboardContents& contents) override;

    static ClipboardContents plainText(const QString& text);

private:
    ClipboardContents m_contents;
    quint64 m_changeCount = 0;
    QHash<quint64, quint64> m_reads; // by reader
    bool m_refusesWrites = false;
    QStringList m_writes;
};
