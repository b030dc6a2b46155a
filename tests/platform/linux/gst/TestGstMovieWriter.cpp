/*
 * Drives GstMovieWriter directly with made-up grey frames and silent audio, without a screen or a
 * recorder. The tests cover how much it accepts when data comes faster than it can be encoded,
 * which encoder it settles on for a given set of offered elements, and which input it turns down.
 * Each test opens a writer on a file in a temporary folder, appends with explicit timestamps and
 * ends with finish or cancel. The encoder test also reads the writer's log messages through a
 * temporary Qt message handler.
 */
#include "TestMain.h"
#include "platform/linux/gst/GstMovieWriter.h"
#include "platform/linux/gst/GstPicture.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <gst/gst.h>

using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

// A grey frame as the capture would hand it over.
std::shared_ptr<const CapturedPicture> picture(QSize size)
{
    // The caps must agree with the buffer: BGRx takes four bytes a pixel, so 1920 by 1080 needs
    // 8,294,400 bytes. Ten frames a second matches the 100 ms steps of the timestamps in the
    // tests.
    GstCaps* caps =
        gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, size.width(), "height",
                            G_TYPE_INT, size.height(), "framerate", GST_TYPE_FRACTION, 10, 1, nullptr);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, gsize(size.width() * size.height() * 4), nullptr);
    gst_buffer_memset(buffer, 0, 0x80, gst_buffer_get_size(buffer));
    auto sample = std::make_shared<GstPicture>(gst_sample_new(buffer, caps, nullptr, nullptr));
    // The sample holds its own references to the buffer and the caps, so the ones made here are
    // given back.
    gst_buffer_unref(buffer);
    gst_caps_unref(caps);
    return sample;
}

} // namespace

class TestGstMovieWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before the first test, since making caps and looking up factories need an initialised
    // GStreamer.
    void initTestCase() { gst_init(nullptr, nullptr); }

    // Nothing waits for the encoders: what they cannot take yet is refused at once.
    void refusesWhatCannotWaitInsteadOfBlocking_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("leastTaken");
        QTest::addColumn<int>("mostTaken");

        // The encoder may take some frames out of the queue while the loop still runs, so the
        // count has a range instead of one value.
        QTest::newRow("five frames wait for the encoder, more are dropped") << true << 60 << 5 << 12;
        // The muxer waits for video that never comes: audio waits, up to 10 s of it.
        QTest::newRow("ten seconds of audio wait, more are refused") << false << 2500 << 500 << 550;
    }

    void refusesWhatCannotWaitInsteadOfBlocking()
    {
        QFETCH(bool, video);
        QFETCH(int, offered);
        QFETCH(int, leastTaken);
        QFETCH(int, mostTaken);

        QTemporaryDir folder;
        GstMovieWriter writer;
        QVERIFY(writer.open(folder.filePath(u"movie.mp4"_s), QSize(1920, 1080), QSize(2560, 1440)));
        const std::shared_ptr<const CapturedPicture> frame = picture(QSize(1920, 1080));
        // 20 ms of silence: 320 samples of two bytes at 16 kHz. The 2500 chunks make 50 s, of
        // which 500 to 550, or 10 to 11 s, may be taken.
        const QByteArray chunk(640, '\0');
        int taken = 0;
        // The loop does not wait between appends; the timestamps advance much faster than the
        // clock.
        for (int i = 0; i < offered; ++i) {
            const bool accepted = video ? writer.appendVideo({frame, 0ns}, milliseconds(100 * i))
                                        : writer.appendAudio(chunk, milliseconds(20 * i));
            taken += accepted ? 1 : 0;
        }
        QVERIFY2(taken >= leastTaken && taken <= mostTaken, qPrintable(QString::number(taken)));
        // Refusing input is not a failure: the writer is still running afterwards.
        QVERIFY(writer.isWriting());
        writer.cancel();
    }

    // The registry's offer decides which encoders are tried; one that cannot
    // run gives way to x264, and the movie is a normal one.
    void choosesTheEncoderOnce_data()
    {
        QTest::addColumn<QByteArrayList>("offered");
        QTest::addColumn<QStringList>("log");

        QTest::newRow("no GPU encoder") << QByteArrayList {} << QStringList {u"movie encoder: \"x264enc\""_s};
        // Without h264parse the GPU encoder is not even tried, so no message says that it does not
        // run.
        QTest::newRow("a GPU encoder without its parser")
            << QByteArrayList {"vah264enc"} << QStringList {u"movie encoder: \"x264enc\""_s};
        QTest::newRow("GPU encoders that cannot run")
            << QByteArrayList {"vah264enc", "vaapih264enc", "h264parse"}
            << QStringList {u"movie encoder \"vah264enc\" does not run here"_s,
                            u"movie encoder \"vaapih264enc\" does not run here"_s, u"movie encoder: \"x264enc\""_s};
    }

    void choosesTheEncoderOnce()
    {
        QFETCH(QByteArrayList, offered);
        QFETCH(QStringList, log);
        // No GPU here: a GPU encoder named by the stand-in is not installed, or cannot open a device.
        for (const char* element : {"vah264enc", "vaapih264enc"}) {
            // The lookup returns a reference, which is released before QSKIP leaves the function.
            if (GstElementFactory* factory = gst_element_factory_find(element)) {
                gst_object_unref(factory);
                QSKIP("a VA-API encoder is installed here");
            }
        }

        // Static because the message handler is a plain function pointer and its lambda can
        // capture nothing. The list outlives a row, so it is cleared for the next one.
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
                // Messages of other categories are dropped while this handler is installed.
                if (QByteArrayView(context.category) == "tamso.movie")
                    messages.append(message);
            });
        QLoggingCategory::setFilterRules(u"tamso.movie.info=true"_s);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"movie.mp4"_s);
        {
            // The block destroys the writer before the old handler returns, so whatever it logs up
            // to its end is still collected. The writer's lambda refers to `offered`, which
            // outlives it.
            GstMovieWriter writer([&](const QByteArray& element) { return offered.contains(element); });
            QVERIFY(writer.open(path, QSize(320, 180), QSize(320, 180)));
            QCOMPARE(writer.encoder(), QByteArray("x264enc"));
            const std::shared_ptr<const CapturedPicture> frame = picture(QSize(320, 180));
            // Five frames stamped 0 to 400 ms, enough for finish to have a movie to complete.
            for (int i = 0; i < 5; ++i)
                writer.appendVideo({frame, 0ns}, milliseconds(100 * i));
            QVERIFY(writer.finish(10s));
        }
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        // The whole list is compared, so a second choice of encoder during the recording would
        // show up as an extra message.
        QCOMPARE(messages, log);
        QVERIFY(QFileInfo(path).size() > 0);
    }

    void refusesPicturesOfAnotherBackendAndHalfSamples()
    {
        QTemporaryDir folder;
        GstMovieWriter writer;
        QVERIFY(writer.open(folder.filePath(u"movie.mp4"_s), QSize(640, 360), QSize(1280, 720)));
        // A plain CapturedPicture is not a GstPicture and carries no sample to encode; a null
        // picture is refused in the same way.
        QVERIFY(!writer.appendVideo({std::make_shared<CapturedPicture>(), 0ns}, 0ns));
        QVERIFY(!writer.appendVideo({nullptr, 0ns}, 0ns));
        // 641 bytes end in the middle of a two-byte sample. The even chunk after it is accepted at
        // the same timestamp, which shows that the refusals did not stop the writer.
        QVERIFY(!writer.appendAudio(QByteArray(641, '\0'), 0ns));
        QVERIFY(writer.appendAudio(QByteArray(640, '\0'), 0ns));
        writer.cancel();
    }
};

TAMSO_TEST_GUILESS_MAIN(TestGstMovieWriter)
#include "TestGstMovieWriter.moc"
