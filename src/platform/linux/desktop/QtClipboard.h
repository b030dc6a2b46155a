#pragma once

#include "platform/Clipboard.h"

#include <QObject>

// The desktop clipboard through QClipboard (X11's CLIPBOARD selection). X11 keeps no
// change count, so we count every change Qt reports: another application taking
// the clipboard, and each of our own writes once.
class QtClipboard final : public QObject, public Clipboard
{
    Q_OBJECT

public:
    explicit QtClipboard(QObject* parent = nullptr);

    quint64 changeCount() const override { return m_changeCount; }
    ClipboardContents contents() const override;
    QString text() const override;
    bool writeText(const QString& text) override;
    void write(const ClipboardContents& contents) override;

private:
    quint64 m_changeCount = 0;
};
