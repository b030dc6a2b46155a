#pragma once

#include <QByteArrayView>
#include <QString>

// Reads the top-level boxes of an MPEG-4 movie written in fragments: after
// its header ("moov"), each fragment is a "moof" box followed by the "mdat"
// box that holds its samples. A movie whose writing stopped half-way plays up
// to the end of its last whole fragment.
namespace FragmentedMovie {

// The movie at `path` has a header and at least one whole fragment. Opened
// without blocking; anything other than a regular file holds none.
bool holdsCompleteFragment(const QString& path);
// The same for the first `size` bytes of a movie, read through `readAt`
// (offset, length → the bytes, fewer at the end of the file).
template<typename ReadAt>
bool holdsCompleteFragment(qint64 size, ReadAt readAt);

} // namespace FragmentedMovie

template<typename ReadAt>
bool FragmentedMovie::holdsCompleteFragment(qint64 size, ReadAt readAt)
{
    const auto bigEndian = [](QByteArrayView bytes, qsizetype from, int count) {
        quint64 value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | quint8(bytes[from + i]);
        return value;
    };
    bool sawHeader = false;
    bool openFragment = false;
    qint64 offset = 0;
    while (size - offset >= 8) {
        const QByteArray head = readAt(offset, 16);
        if (head.size() < 8)
            return false;
        quint64 boxSize = bigEndian(head, 0, 4);
        const QByteArrayView type = QByteArrayView(head).sliced(4, 4);
        qint64 headerSize = 8;
        if (boxSize == 1) {
            if (head.size() < 16)
                return false;
            boxSize = bigEndian(head, 8, 8);
            headerSize = 16;
        } else if (boxSize == 0) {
            // Runs to wherever the file ends: a box whose writing never ended.
            return false;
        }
        // A box cut short, or one that claims less than its own header, ends what can be read.
        if (boxSize < quint64(headerSize) || boxSize > quint64(size - offset))
            return false;
        if (type == "moov")
            sawHeader = true;
        else if (type == "moof")
            openFragment = sawHeader;
        else if (type == "mdat" && openFragment)
            return true;
        offset += qint64(boxSize);
    }
    return false;
}
