#pragma once

#include "platform/Clipboard.h"

#include <QStringList>

// An in-memory clipboard that logs every write, so tests can tell the order of
// pastes and restores.
class FakeClipboard final : public Clipboard
{
public:
    // Another application copies something: the count grows, as on a real desktop.
    void copyFromOutside(const ClipboardContents& contents);
    void setRefusesWrites(bool refuses) { m_refusesWrites = refuses; }
    // Another application reads the contents, as a paste into it does.
    void readFromOutside() { ++m_readCount; }
    // "text:<text>" for writeText, "write:<first format's bytes>" or "clear" for write.
    QStringList writes() const { return m_writes; }

    quint64 changeCount() const override { return m_changeCount; }
    ClipboardContents contents() const override { return m_contents; }
    quint64 readCount() const override { return m_readCount; }
    QString text() const override;
    bool writeText(const QString& text) override;
    void write(const ClipboardContents& contents) override;

    static ClipboardContents plainText(const QString& text);

private:
    ClipboardContents m_contents;
    quint64 m_changeCount = 0;
    quint64 m_readCount = 0;
    bool m_refusesWrites = false;
    QStringList m_writes;
};
