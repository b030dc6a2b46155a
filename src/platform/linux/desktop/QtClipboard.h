#pragma once

#include "platform/Clipboard.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QHash>
#include <QObject>

// The desktop clipboard through QClipboard: X11's CLIPBOARD selection, or its PRIMARY
// selection (the text selected last, which terminals paste). X11 keeps no change
// count, so we count every change Qt reports: another application taking the
// selection, and each of our own writes once. Reads are the X server's requests for
// our selection's data, which Qt answers after this sees them; each names the window
// it is for, and so the X client that asks (an application may ask through a hidden
// window of its own, never through another client's).
class QtClipboard final : public QObject, public Clipboard, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit QtClipboard(QClipboard::Mode mode = QClipboard::Clipboard, QObject* parent = nullptr);

    quint64 changeCount() const override { return m_changeCount; }
    ClipboardContents contents() const override;
    quint64 readCountBy(quint64 window) const override;
    QString text() const override;
    bool writeText(const QString& text) override;
    void write(const ClipboardContents& contents) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    QClipboard::Mode m_mode;
    quint64 m_changeCount = 0;
    QHash<quint32, quint64> m_reads; // by X client: the base of its resource ids
    quint32 m_resourceIdMask = 0;
    // The X atoms of our selection and of the requests that read no data; 0 off X11.
    quint32 m_selectionAtom = 0;
    quint32 m_targetsAtom = 0;
    quint32 m_timestampAtom = 0;
};
