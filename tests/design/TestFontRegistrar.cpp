#include "TestMain.h"
#include "design/FontRegistrar.h"
#include "platform/AppResources.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFontRegistrar : public QObject
{
    Q_OBJECT

private slots:
    void missingFolderRegistersNothing();
    void appFamiliesResolveToTheShippedFaces();
    void resourceFolderInTheBuildTreeOrInstalled();
};

void TestFontRegistrar::missingFolderRegistersNothing()
{
    // Fonts and substitutions belong to the whole process and Qt Test runs slots in the order
    // declared, so this runs before the next test registers the real fonts.
    const QStringList before = QFontDatabase::families();
    FontRegistrar::registerBundledFonts(QString());
    FontRegistrar::registerBundledFonts(u"/nonexistent/tamso-resources"_s);
    QCOMPARE(QFontDatabase::families(), before);
    QVERIFY(QFont::substitutes(u"Alliance No.2"_s).isEmpty());
}

void TestFontRegistrar::appFamiliesResolveToTheShippedFaces()
{
    FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
    for (const FontRegistrar::Face& face : FontRegistrar::faces()) {
        QVERIFY2(QFontDatabase::families().contains(face.standIn), qPrintable(face.standIn));
        QFont font(face.family, 13);
        // QFontInfo reports the family actually used, not the one asked for.
        QCOMPARE(QFontInfo(font).family(), face.standIn);
    }
}

void TestFontRegistrar::resourceFolderInTheBuildTreeOrInstalled()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(u"bin"_s));
    const QString bin = root.filePath(u"bin"_s);
    // With neither folder present the answer is an empty string.
    QCOMPARE(AppResources::folderFor(bin), QString());

    QVERIFY(QDir(root.path()).mkpath(u"share/tamso-rorev"_s));
    // Canonical paths are compared because the temporary folder may itself lie behind a symbolic
    // link.
    QCOMPARE(AppResources::folderFor(bin), QDir(root.filePath(u"share/tamso-rorev"_s)).canonicalPath());

    // The build tree's folder wins: a build is run from where it was built.
    QVERIFY(QDir(root.path()).mkpath(u"resources"_s));
    QCOMPARE(AppResources::folderFor(bin), QDir(root.filePath(u"resources"_s)).canonicalPath());
}

TAMSO_TEST_MAIN(TestFontRegistrar)
#include "TestFontRegistrar.moc"
