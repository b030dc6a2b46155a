#pragma once

#include "platform/Clipboard.h"

#include <QClipboard>
#include <QObject>

// The desktop clipboard through QClipboard: X11's CLIPBOARD selection, or its PRIMARY
// selection (the text selected last, which terminals paste). X11 keeps no change
// count, so we count every change Qt reports: another application taking the
// selection, and each of our own writes once.
class QtClipboard final : public QObject, public Clipboard
{
    Q_OBJECT

public:
    explicit QtClipboard(QClipboard::Mode mode = QClipboard::Clipboard, QObject* parent = nullptr);

    quint64 changeCount() const override { return m_changeCount; }
    ClipboardContents contents() const override;
    QString text() const override;
    bool writeText(const QString& text) override;
    void write(const ClipboardContents& contents) override;

private:
    QClipboard::Mode m_mode;
    quint64 m_changeCount = 0;
};
