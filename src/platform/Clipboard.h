#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Everything the clipboard offered at one moment: each format with its bytes, in
// the order the clipboard lists them. Empty when the clipboard held nothing.
struct ClipboardContents
{
    QList<std::pair<QString, QByteArray>> formats;

    bool isEmpty() const { return formats.isEmpty(); }
    friend bool operator==(const ClipboardContents&, const ClipboardContents&) = default;
};

// The system clipboard (the one Ctrl+C and Ctrl+V use).
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    // Grows whenever the clipboard changes, whoever changed it; our own write counts.
    virtual quint64 changeCount() const = 0;
    // A copy of every format the clipboard offers now.
    virtual ClipboardContents contents() const = 0;
    // Grows each time the application that owns `window` (a WindowSystem window handle)
    // reads what we put there, as a paste into it does; asking only which formats are
    // offered is no read, and nor is another application's read (a clipboard manager's,
    // which copies every new clipboard at once). Stays 0 where readers cannot be told
    // apart, and for window 0.
    virtual quint64 readCountBy(quint64 window) const = 0;
    // The plain text the clipboard offers, empty when none.
    virtual QString text() const = 0;
    // Replaces the contents with `text` alone. False when the clipboard refused it.
    virtual bool writeText(const QString& text) = 0;
    // Replaces the contents with `contents`; empty contents clear the clipboard.
    virtual void write(const ClipboardContents& contents) = 0;
};
