/*
 * Records what a movie writer is given, under one mutex. Appends are taken only between a
 * successful open() and finish() or cancel(), and only while m_failed is unset. The failure flag
 * follows from the number of frames taken, and it also makes finish() report false.
 */
#include "platform/fake/FakeMovieWriter.h"

#include <QFile>

void FakeMovieWriter::setOpenSucceeds(bool succeeds)
{
    const std::lock_guard lock(m_mutex);
    m_openSucceeds = succeeds;
}

void FakeMovieWriter::refuseAudioCall(int index)
{
    const std::lock_guard lock(m_mutex);
    m_refusedAudioCalls.append(index);
}

void FakeMovieWriter::failAfterFrames(int count)
{
    const std::lock_guard lock(m_mutex);
    m_framesBeforeFailure = count;
    // Worked out anew from the frames already taken: with 3 taken, a count of 2 fails the writer
    // at once, while a count of 5 clears an earlier failure.
    m_failed = m_videoTimes.size() >= count;
}

void FakeMovieWriter::setFinishSucceeds(bool succeeds)
{
    const std::lock_guard lock(m_mutex);
    m_finishSucceeds = succeeds;
}

QList<FakeMovieWriter::Opening> FakeMovieWriter::openings() const
{
    const std::lock_guard lock(m_mutex);
    return m_openings;
}

QList<std::chrono::nanoseconds> FakeMovieWriter::videoTimes() const
{
    const std::lock_guard lock(m_mutex);
    return m_videoTimes;
}

QList<FakeMovieWriter::AudioChunk> FakeMovieWriter::audioChunks() const
{
    const std::lock_guard lock(m_mutex);
    return m_audioChunks;
}

bool FakeMovieWriter::finished() const
{
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

bool FakeMovieWriter::cancelled() const
{
    const std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool FakeMovieWriter::open(const QString& path, QSize pictureSize, QSize movieSize)
{
    const std::lock_guard lock(m_mutex);
    // Logged before anything can fail, so unsuccessful openings are listed too.
    m_openings.append({path, pictureSize, movieSize});
    QFile file(path);
    // The file is written even when the test has scripted a refusal, so a refused open() still
    // leaves a file behind. 5 is the length of "movie".
    if (!file.open(QIODevice::WriteOnly) || file.write("movie") != 5) {
        return false;
    }
    m_open = m_openSucceeds;
    return m_openSucceeds;
}

bool FakeMovieWriter::isWriting() const
{
    const std::lock_guard lock(m_mutex);
    return m_open && !m_failed;
}

bool FakeMovieWriter::appendVideo(const CapturedFrame&, std::chrono::nanoseconds time)
{
    const std::lock_guard lock(m_mutex);
    if (!m_open || m_failed) {
        return false;
    }
    m_videoTimes.append(time);
    // The frame that reaches the limit is still taken: with a count of 2 the second append returns
    // true and the third false. With no limit set this stays false.
    m_failed = m_framesBeforeFailure && m_videoTimes.size() >= *m_framesBeforeFailure;
    return true;
}

bool FakeMovieWriter::appendAudio(const QByteArray& pcm, std::chrono::nanoseconds time)
{
    const std::lock_guard lock(m_mutex);
    if (!m_open || m_failed) {
        return false;
    }
    // The number advances for refused calls as well, so refusing 1 drops the second call and lets
    // the third through. Calls turned away above do not advance it.
    if (m_refusedAudioCalls.contains(m_audioCalls++)) {
        return false;
    }
    m_audioChunks.append({pcm, time});
    return true;
}

bool FakeMovieWriter::finish(std::chrono::milliseconds)
{
    const std::lock_guard lock(m_mutex);
    // Writing ends whether or not the movie is completed.
    m_open = false;
    m_finished = m_finishSucceeds && !m_failed;
    return m_finished;
}

void FakeMovieWriter::cancel()
{
    const std::lock_guard lock(m_mutex);
    m_open = false;
    m_cancelled = true;
}

bool FakeMovieWriter::holdsPlayablePart(const QString& path) const
{
    const std::lock_guard lock(m_mutex);
    // Frames are counted over all openings, not for this path alone.
    return QFile::exists(path) && !m_videoTimes.isEmpty();
}
