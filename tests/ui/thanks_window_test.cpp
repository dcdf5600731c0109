// SPDX-License-Identifier: GPL-3.0-or-later
// The thanks window and the pictures built into the program.
#include <QFile>
#include <QLabel>
#include <QTest>

#include "support/bmp_fixture.h"
#include "ui/builtin_pictures.h"
#include "ui/thanks_window.h"
#include "test_language.h"

namespace {

// Reads a Qt resource. A missing one gives an empty array, which then fails the start-marker
// check.
QByteArray resource(const char* name)
{
    QFile file(QString::fromUtf8(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first start-of-frame marker of a JPEG: its kind, height, width and components.
struct Frame {
    // All fields stay zero when no frame is found before the data runs out.
    int marker = 0, height = 0, width = 0, components = 0;
};

Frame firstFrame(const QByteArray& jpeg)
{
    // Scanning starts at 2, past the two-byte start-of-image marker.
    int at = 2;
    // at + 9 must be in range because the frame fields are read up to byte at + 9. A byte other
    // than 0xFF ends the scan.
    while (at + 9 < jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        const int marker = static_cast<unsigned char>(jpeg[at + 1]);
        // The segment length is big-endian and counts its own two bytes but not the marker, hence
        // the step of 2 + length at the end.
        const int length = static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]);
        // In the JPEG standard, C0 to CF are frame markers except C4, C8 and CC.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            const auto u = [&](int k) { return static_cast<int>(static_cast<unsigned char>(jpeg[at + k])); };
            // Byte at + 4, the sample precision, is skipped. Height and width are big-endian
            // pairs, so a height of 400 reads as 0x01 << 8 | 0x90.
            return {marker, u(5) << 8 | u(6), u(7) << 8 | u(8), u(9)};
        }
        at += 2 + length;
    }
    return {};
}

}  // namespace

class ThanksWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowShowsThePictureWhole()
    {
        zendavo::ThanksWindow window;
        QCOMPARE(window.windowTitle(), zendavo::testing::expectedText("感谢支持", "Thanks for your support"));
        // Equal minimum and maximum sizes fix the window at 650 by 400.
        QCOMPARE(window.size(), QSize(650, 400));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!window.windowIcon().isNull());
        auto* box = window.findChild<QLabel*>(QString::fromUtf8("图片框1"));
        QVERIFY(box);
        QCOMPARE(box->geometry(), QRect(0, 0, 650, 400));
        const QImage shown = box->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        // Both images are converted to RGB32, so the comparison is pixel by pixel regardless of
        // their stored formats.
        QCOMPARE(shown, zendavo::thanksPicture().convertToFormat(QImage::Format_RGB32));
    }

    void thanksPictureIsABaselineJpegOfThreeComponents()
    {
        const QByteArray jpeg = resource(":/zendavo/thanks.jpg");
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        const Frame frame = firstFrame(jpeg);
        // 0xC0 is the baseline frame marker.
        QCOMPARE(frame.marker, 0xC0);
        QCOMPARE(frame.width, 650);
        QCOMPARE(frame.height, 400);
        QCOMPARE(frame.components, 3);
        QCOMPARE(zendavo::thanksPicture().size(), QSize(650, 400));
    }

    void samplesAre24BitBitmapsOfTheirSizes_data()
    {
        QTest::addColumn<bool>("watermark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("sample photo") << false << QSize(650, 450);
        QTest::newRow("sample watermark") << true << QSize(131, 47);
    }
    void samplesAre24BitBitmapsOfTheirSizes()
    {
        QFETCH(bool, watermark);
        QFETCH(QSize, size);
        const zendavo::BmpBuffer bmp = watermark ? zendavo::sampleWatermark() : zendavo::samplePhoto();
        const zendavo::BmpInfo info = zendavo::readBmpInfo(bmp.view());
        // isUsableBitmap is also given the buffer size, so the header is checked against the bytes
        // actually present.
        QVERIFY(zendavo::isUsableBitmap(info, bmp.size()));
        QCOMPARE(int(info.bitCount), 24);
        QCOMPARE(QSize(info.width, info.height), size);
    }

    // Dark lettering on pure white: the border is white, the middle has dark pixels.
    void watermarkIsDarkLetteringOnWhite()
    {
        const QImage mark = zendavo::imageOfBmp(zendavo::sampleWatermark());
        int dark = 0;
        for (int y = 0; y < mark.height(); ++y)
            for (int x = 0; x < mark.width(); ++x) {
                const QRgb p = mark.pixel(x, y);
                if (x == 0 || y == 0 || x == mark.width() - 1 || y == mark.height() - 1)
                    QCOMPARE(p & 0xFFFFFF, QRgb(0xFFFFFF));
                // Grey below 100 counts as lettering, and more than 150 such pixels are required.
                if (qGray(p) < 100) ++dark;
            }
        QVERIFY(dark > 150);
    }

    void iconIs128PixelsWithAlpha()
    {
        const QImage icon(QStringLiteral(":/zendavo/zendavo.png"));
        QCOMPARE(icon.size(), QSize(128, 128));
        QVERIFY(icon.hasAlphaChannel());
        // A depth of 32 together with the alpha check means four channels per pixel.
        QCOMPARE(icon.depth(), 32);
        QVERIFY(!zendavo::programIcon().isNull());
    }

    // Rows bottom-up and blue, green, red in the file become a picture the right way round.
    void bitmapBecomesAPictureTheRightWayRound()
    {
        using zendavo::testing::Rgb;
        // Each pixel encodes its own position: red is 10 per column, green is 50 per row, and blue
        // is fixed at 200. Pixel (4, 2) must read (40, 100, 200); if left bottom-up it would read
        // (40, 0, 200), and with red and blue swapped it would read (200, 100, 40).
        const zendavo::BmpBuffer bmp = zendavo::testing::makeBmp(5, 3, [](int c, int r) {
            return Rgb{static_cast<std::uint8_t>(10 * c), static_cast<std::uint8_t>(50 * r), 200};
        });
        const QImage image = zendavo::imageOfBmp(bmp);
        QCOMPARE(image.size(), QSize(5, 3));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c) QCOMPARE(image.pixel(c, r), qRgb(10 * c, 50 * r, 200));
        // An empty buffer and one cut to 60 bytes both decode to a null image.
        QVERIFY(zendavo::imageOfBmp(zendavo::BmpBuffer{}).isNull());
        zendavo::BmpBuffer cut = bmp;
        cut.bytes.resize(60);
        QVERIFY(zendavo::imageOfBmp(cut).isNull());
    }
};

QTEST_MAIN(ThanksWindowTest)
#include "thanks_window_test.moc"
