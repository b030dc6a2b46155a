#include "meetings/capture/MeetingMovie.h"

#include "meetings/capture/MeetingCaptureTexts.h"
#include "meetings/capture/ScreenRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString MeetingMovie::pathFor(const QString& directory, const QDateTime& startedAt)
{
    // QDateTime's own formatting: Latin digits whatever the user's locale.
    const QString stem = MeetingCaptureTexts::movieNamePrefix.toString()
                         + startedAt.toLocalTime().toString(MeetingCaptureTexts::movieDateFormat);
    const QDir folder(directory);
    for (qint64 number = 1;; ++number) {
        const QString name = stem + (number == 1 ? QString() : MeetingCaptureTexts::movieNumber.toString().arg(number))
                             + MeetingCaptureTexts::movieExtension.toString();
        const QString path = folder.filePath(name);
        const QFileInfo taken(path);
        // A dangling link is taken too: the movie would be written through it.
        if (!taken.exists() && !taken.isSymLink())
            return path;
    }
}

QCoro::Task<std::optional<QString>> MeetingMovie::keep(std::shared_ptr<ScreenRecorder> screen)
{
    // The recorder keeps a movie cut short by an error or a slow finish up to
    // its last whole fragment.
    co_return co_await screen->stop();
}

QCoro::Task<> MeetingMovie::discard(std::shared_ptr<ScreenRecorder> screen)
{
    if (const std::optional<QString> movie = co_await screen->stop())
        QFile::remove(*movie);
}
