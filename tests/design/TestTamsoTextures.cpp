/*
 * Tests the pictures of the design: the generated mesh textures and mark in the resource folder,
 * and how TamsoMesh and TamsoMark draw with and without an image. TamsoAsset's folder is shared
 * state, so init points it at a new empty directory before a test, and a test that wants the built
 * files through it first sets it back to TAMSO_RESOURCE_DIR. Drawing is checked by grabbing the
 * widget and comparing pixels.
 */
#include "TestMain.h"
#include "design/TamsoAsset.h"
#include "design/TamsoMark.h"
#include "design/TamsoMesh.h"
#include "design/TamsoPalette.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString builtTextures = QStringLiteral(TAMSO_RESOURCE_DIR "/Textures");

// Goes to the built file directly rather than through TamsoAsset, so it works while the asset
// folder is the empty temporary one.
QString builtTexture(TamsoMesh::Tone tone)
{
    return builtTextures + u'/' + TamsoMesh::textureName(tone) + u".webp"_s;
}

QColor centreOf(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class TestTamsoTextures : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void generatedMeshesAreTwoColourWebP_data();
    void generatedMeshesAreTwoColourWebP();
    void missingTextureDrawsSurfaceWhateverTheWash_data();
    void missingTextureDrawsSurfaceWhateverTheWash();
    void washVeilsTheTexture_data();
    void washVeilsTheTexture();
    void textureAddedAfterAFailedLookupIsUsed();
    void markSize_data();
    void markSize();
    void generatedMarkIsFound();

private:
    // A fresh, empty resource folder for every test.
    std::unique_ptr<QTemporaryDir> m_resources;
};

// Qt Test calls this before a test function and again for its further data rows, which undoes any
// folder an earlier run had set.
void TestTamsoTextures::init()
{
    m_resources = std::make_unique<QTemporaryDir>();
    QVERIFY(m_resources->isValid());
    TamsoAsset::setFolder(m_resources->path());
}

void TestTamsoTextures::generatedMeshesAreTwoColourWebP_data()
{
    QTest::addColumn<TamsoMesh::Tone>("tone");
    for (TamsoMesh::Tone tone : TamsoMesh::allTones())
        QTest::newRow(qPrintable(TamsoMesh::textureName(tone))) << tone;
}

void TestTamsoTextures::generatedMeshesAreTwoColourWebP()
{
    QFETCH(TamsoMesh::Tone, tone);
    QFile file(builtTexture(tone));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(12);
    QVERIFY(header.startsWith("RIFF") && header.endsWith("WEBP"));

    const QImage image(builtTexture(tone));
    QVERIFY(!image.isNull());
    // Collects the distinct colours of the whole picture. A lossy encoding would tend to blend
    // neighbouring colours and so bring the count above two.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    QCOMPARE(colours.size(), 2);
}

void TestTamsoTextures::missingTextureDrawsSurfaceWhateverTheWash_data()
{
    QTest::addColumn<qreal>("wash");
    QTest::newRow("bare") << 0.0;
    QTest::newRow("washed out") << 1.0;
}

void TestTamsoTextures::missingTextureDrawsSurfaceWhateverTheWash()
{
    QFETCH(qreal, wash);
    TamsoMesh mesh(TamsoMesh::Tone::ash, wash);
    mesh.resize(60, 40);
    QCOMPARE(centreOf(mesh), TamsoPalette::surface());
}

void TestTamsoTextures::washVeilsTheTexture_data()
{
    QTest::addColumn<qreal>("wash");
    QTest::newRow("bare") << 0.0;
    QTest::newRow("half") << 0.5;
    QTest::newRow("white") << 1.0;
}

void TestTamsoTextures::washVeilsTheTexture()
{
    QFETCH(qreal, wash);
    TamsoAsset::setFolder(QStringLiteral(TAMSO_RESOURCE_DIR));
    // Unscaled, so every pixel is one of the texture's own.
    const QImage texture(builtTexture(TamsoMesh::Tone::green));
    TamsoMesh mesh(TamsoMesh::Tone::green, wash);
    mesh.resize(texture.size());
    const QImage image = mesh.grab().toImage();
    for (const QPoint pixel : {QPoint(0, 0), QPoint(17, 9), QPoint(texture.width() - 1, texture.height() - 1)}) {
        const QColor under = texture.pixelColor(pixel);
        const QColor shown = image.pixelColor(pixel);
        for (const auto& [channelUnder, channelShown] :
             {std::pair(under.red(), shown.red()), std::pair(under.green(), shown.green()),
              std::pair(under.blue(), shown.blue())}) {
            // The wash moves a channel towards 255 by its share: 100 at wash 0.5 should show
            // 177.5. The tolerance of 1 allows for rounding to whole channel values.
            const qreal expected = channelUnder + (255 - channelUnder) * wash;
            QVERIFY2(std::abs(channelShown - expected) <= 1,
                     qPrintable(u"%1 for %2"_s.arg(channelShown).arg(expected)));
        }
    }
}

// The first grab makes the lookup fail. The same mesh must then pick up the file without being
// told, so a failed lookup may not be remembered for good.
void TestTamsoTextures::textureAddedAfterAFailedLookupIsUsed()
{
    TamsoMesh mesh(TamsoMesh::Tone::sky, 0);
    mesh.resize(60, 40);
    QCOMPARE(centreOf(mesh), TamsoPalette::surface());

    QVERIFY(QDir(m_resources->path()).mkpath(u"Textures"_s));
    QImage texture(8, 8, QImage::Format_RGB32);
    texture.fill(QColor(10, 120, 200));
    // The colour is compared exactly, hence the quality of 100; a flat picture gives that colour
    // at the centre however it is fitted to the mesh.
    QVERIFY(texture.save(m_resources->filePath(u"Textures/dither-sky.webp"_s), nullptr, 100));
    QCOMPARE(centreOf(mesh), QColor(10, 120, 200));
}

void TestTamsoTextures::markSize_data()
{
    QImage image(71, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 0, 0));
    QTest::addColumn<QImage>("image");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QColor>("edge");
    // The expected 28.4536 differs from 40 * 71 / 100 = 28.4, so the width can't be taken from
    // this image's own pixel size. The invalid colour marks the row where the left edge stays
    // empty.
    QTest::newRow("with the image") << image << 28.4536 << QColor();
    QTest::newRow("without") << QImage() << 40.0 << TamsoPalette::forest();
}

void TestTamsoTextures::markSize()
{
    QFETCH(QImage, image);
    QFETCH(qreal, width);
    QFETCH(QColor, edge);
    TamsoMark mark(40, image);
    QVERIFY2(std::abs(mark.markSize().width() - width) < 1e-4, qPrintable(QString::number(mark.markSize().width())));
    QCOMPARE(mark.markSize().height(), 40.0);
    QCOMPARE(mark.sizeHint(), QSize(int(std::ceil(width)), 40));

    // In a 40-point square the mark is centred: the image leaves the left edge free.
    mark.resize(40, 40);
    const QImage shown = mark.grab().toImage();
    QCOMPARE(shown.pixelColor(20, 20), image.isNull() ? TamsoPalette::forest() : QColor(200, 0, 0));
    // A 28.45-wide image centred in 40 leaves about 5.8 free at either side, so column 1 is
    // outside it; the 40-wide mark drawn without an image reaches the edge.
    if (edge.isValid())
        QCOMPARE(shown.pixelColor(1, 20), edge);
    else
        QVERIFY(shown.pixelColor(1, 20) != QColor(200, 0, 0));
}

void TestTamsoTextures::generatedMarkIsFound()
{
    TamsoAsset::setFolder(QStringLiteral(TAMSO_RESOURCE_DIR));
    const QImage& mark = TamsoMark::sharedImage();
    QVERIFY(!mark.isNull());
    // Whole pixel dimensions can only come close to the ratio, so the picture is allowed a
    // difference of 0.005.
    QVERIFY(std::abs(qreal(mark.width()) / mark.height() - TamsoMark::aspect) < 0.005);
    QCOMPARE(TamsoMark(40).markSize().width(), 40 * TamsoMark::aspect);
}

TAMSO_TEST_MAIN(TestTamsoTextures)
#include "TestTamsoTextures.moc"
