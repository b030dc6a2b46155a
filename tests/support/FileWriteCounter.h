#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

// Counts how often a file is written, as the kernel reports it: every rename
// onto its name (an atomic replace) and every close after writing it in place.
// The events are queued as the writes happen, so count() right after the call
// under test sees all of them. The file's folder must exist.
class FileWriteCounter
{
public:
    explicit FileWriteCounter(const QString& filePath)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , m_name(QFile::encodeName(QFileInfo(filePath).fileName()))
    {
        if (m_fd >= 0)
            m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(filePath).absolutePath()).constData(),
                                          IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileWriteCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileWriteCounter(const FileWriteCounter&) = delete;
    FileWriteCounter& operator=(const FileWriteCounter&) = delete;

    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }

    // Writes since construction.
    int count()
    {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                if (event->len > 0 && m_name == event->name)
                    ++m_count;
                offset += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_count;
    }

private:
    int m_fd;
    int m_watch = -1;
    QByteArray m_name;
    int m_count = 0;
};
