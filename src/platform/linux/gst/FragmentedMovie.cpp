/*
 * Opens a movie file and lets the box walk in the header read it piecemeal through a callback.
 */
#include "platform/linux/gst/FragmentedMovie.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FragmentedMovie::holdsCompleteFragment(const QString& path)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the file type
    // is known.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info
    {
    };
    bool whole = false;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        // Only box headers are read: a movie of an hour is not loaded to be checked.
        whole = holdsCompleteFragment(qint64(info.st_size), [descriptor](qint64 offset, qsizetype length) {
            QByteArray bytes(length, '\0');
            const ssize_t read = ::pread(descriptor, bytes.data(), size_t(length), off_t(offset));
            // A failed read becomes an empty array, which the walk takes as no complete fragment.
            bytes.truncate(read < 0 ? 0 : qsizetype(read));
            return bytes;
        });
    }
    ::close(descriptor);
    return whole;
}
