// The weights the views ask for come from the app's own Fonts folder: on a
// desktop without the stand-in faces' packages (here, a fontconfig that sees no
// system folder at all) medium and semibold still resolve to faces of those
// weights, not to Regular drawn as is.
#include "design/FontRegistrar.h"
#include "design/TamsoType.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestBundledFontWeights : public QObject
{
    Q_OBJECT

private slots:
    void weights_data();
    void weights();
};

void TestBundledFontWeights::weights_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("style");

    QTest::newRow("sans regular") << TamsoType::sans(12) << u"Regular"_s;
    QTest::newRow("sans medium") << TamsoType::sans(12, QFont::Medium) << u"Medium"_s;
    QTest::newRow("sans semibold") << TamsoType::sans(12, QFont::DemiBold) << u"SemiBold"_s;
    QTest::newRow("mono medium") << TamsoType::mono(10, QFont::Medium) << u"Medium"_s;
    QTest::newRow("mono semibold") << TamsoType::mono(10, QFont::DemiBold) << u"SemiBold"_s;
}

void TestBundledFontWeights::weights()
{
    QFETCH(QFont, font);
    QFETCH(QString, style);
    const QFontInfo info(font);
    // Only what the app registered: no face of the system's.
    QVERIFY2(!QFontDatabase::families().contains(u"DejaVu Sans"_s),
             qPrintable(QFontDatabase::families().join(u", "_s)));
    QCOMPARE(info.styleName().remove(u' '), style);
    QCOMPARE(info.weight(), font.weight());
}

int main(int argc, char** argv)
{
    // A fontconfig of no folders: only what the app registers itself exists.
    QTemporaryDir config;
    QFile file(config.filePath(u"fonts.conf"_s));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n<cachedir>"
               + config.filePath(u"cache"_s).toUtf8() + "</cachedir>\n</fontconfig>\n");
    file.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(file.fileName()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
    TestBundledFontWeights test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestBundledFontWeights.moc"
