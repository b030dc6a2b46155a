// Records the screen and a tone into the movie named on the command line until it
// is killed; says "recording" on its standard output once the capture runs.
#include "TonePcm.h"
#include "meetings/capture/ScreenRecorder.h"
#include "platform/linux/gst/GstFrameSource.h"
#include "platform/linux/gst/GstMovieWriter.h"

#include <QCoreApplication>

#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    ScreenRecorder recorder(QString::fromLocal8Bit(argv[1]), std::make_unique<GstFrameSource>(),
                            std::make_unique<GstMovieWriter>());
    try {
        QCoro::waitFor(recorder.start());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::puts("recording");
    std::fflush(stdout);
    std::jthread feeder([&recorder](std::stop_token stop) { TonePcm::feed(recorder, 1h, stop); });
    return app.exec();
}
