/*
 * Styles a plain QLineEdit with tamsoField and checks its height, font, text colour and painted
 * frame, and that its text is left unchanged.
 */
#include "TestMain.h"
#include "design/TamsoFieldBackground.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTamsoFieldBackground : public QObject
{
    Q_OBJECT

private slots:
    void framesTheFieldInAHairline()
    {
        QLineEdit field(u"hello"_s);
        tamsoField(field, 32);
        // Only the width is chosen here; the height must be the one tamsoField has set.
        field.resize(200, field.height());
        QCOMPARE(field.height(), 32);
        QCOMPARE(field.font(), TamsoType::sans(13));
        QCOMPARE(field.palette().color(QPalette::Text), TamsoPalette::ink());
        const QImage image = field.grab().toImage();
        // Row 16 is halfway down, clear of the corners, and the other edges are compared with this
        // sample.
        const QColor hairline = image.pixelColor(0, 16);
        QCOMPARE(image.pixelColor(199, 16), hairline);
        QCOMPARE(image.pixelColor(100, 0), hairline);
        // rgb() drops any alpha, so the surface is compared as an opaque colour.
        QVERIFY(hairline != QColor(TamsoPalette::surface().rgb()));
        QCOMPARE(image.pixelColor(190, 16), QColor(TamsoPalette::surface().rgb()));
        // The text starts about 10 points in: nothing drawn before it.
        for (int x = 1; x < 9; ++x)
            QCOMPARE(image.pixelColor(x, 16), QColor(TamsoPalette::surface().rgb()));
        QCOMPARE(field.text(), u"hello"_s);
    }
};

TAMSO_TEST_MAIN(TestTamsoFieldBackground)
#include "TestTamsoFieldBackground.moc"
