// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's built-in pictures: the sample photo and watermark of the settings window,
// the thanks picture and the icon. Deterministic: the same fonts give the same files.
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Small deterministic noise, so the photo has texture without any random state.
double hashNoise(int x, int y)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 16 bits divided by 65535 give a value from 0 to 1 inclusive.
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double smoothNoise(double x, double y)
{
    const int xi = static_cast<int>(std::floor(x));
    const int yi = static_cast<int>(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    // Smoothstep weights, 3f² − 2f³, so the blend has a flat slope at each lattice point and shows
    // no creases.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = hashNoise(xi, yi), b = hashNoise(xi + 1, yi);
    const double c = hashNoise(xi, yi + 1), d = hashNoise(xi + 1, yi + 1);
    // Bilinear blend of the four corner values: first along x on both rows, then between the rows
    // along y.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

double fractal(double x, double y)
{
    double sum = 0, amp = 0.5, freq = 1;
    // Five octaves, each with twice the frequency and half the weight of the one before; the
    // weights add up to 0.96875, which caps the result.
    for (int k = 0; k < 5; ++k, amp *= 0.5, freq *= 2) sum += amp * smoothNoise(x * freq, y * freq);
    return sum;
}

bool writeBmp24(const QImage& source, const char* path)
{
    const QImage img = source.convertToFormat(QImage::Format_RGB888);
    const int w = img.width(), h = img.height();
    // Rows are padded to a multiple of 4 bytes; 131 pixels take 393 bytes and are padded to 396.
    const int stride = (3 * w + 3) / 4 * 4;
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(stride * h);
    std::vector<unsigned char> out(size, 0);
    auto put = [&](int at, std::uint32_t v, int n) {
        for (int k = 0; k < n; ++k) out[at + k] = static_cast<unsigned char>(v >> (8 * k));
    };
    out[0] = 'B';
    out[1] = 'M';
    // Standard BMP header: the file size, a pixel-data offset of 54 (14-byte file header plus
    // 40-byte info header), width, height, one plane, 24 bits per pixel, the data size and 2835
    // pixels per metre on both axes.
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(w), 4);
    put(22, static_cast<std::uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<std::uint32_t>(stride * h), 4);
    put(38, 2835, 4);
    put(42, 2835, 4);
    for (int r = 0; r < h; ++r) {
        const uchar* line = img.constScanLine(r);
        // A positive height means the rows are stored bottom-up, so image row 0 goes last.
        unsigned char* row = out.data() + 54 + static_cast<std::size_t>(stride) * (h - 1 - r);
        for (int c = 0; c < w; ++c) {
            // BMP stores each pixel as blue, green, red, the reverse of RGB888.
            row[3 * c] = line[3 * c + 2];
            row[3 * c + 1] = line[3 * c + 1];
            row[3 * c + 2] = line[3 * c];
        }
    }
    QFile file(QString::fromUtf8(path));
    // Success needs the whole buffer written; a folder that does not exist makes the open fail.
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(out.data()), size) == size;
}

int clampByte(double v)
{
    // Values are truncated, not rounded, after being clamped to 0–255.
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
}

// Sky, sun, three ranges of hills and a meadow, each with its own grain.
QImage samplePhoto()
{
    const int W = 650, H = 450;
    QImage img(W, H, QImage::Format_RGB888);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double t = static_cast<double>(y) / H;
            double r = 120 + 100 * t, g = 170 + 60 * t, b = 235 - 10 * t;
            const double cloud = fractal(x / 90.0, y / 40.0);
            // Clouds only in the upper part of the sky; k rises from 0 at noise 0.55 to full white
            // at 0.80.
            if (cloud > 0.55 && y < 220) {
                const double k = std::min(1.0, (cloud - 0.55) * 4);
                r += (250 - r) * k; g += (250 - g) * k; b += (252 - b) * k;
            }
            const double sd = std::hypot(x - 520.0, y - 80.0);
            if (sd < 34) { r = 255; g = 244; b = 200; }
            else if (sd < 90) { const double k = (90 - sd) / 56 * 0.35; r += (255 - r) * k; g += (240 - g) * k; b += (200 - b) * k; }

            struct Range { double base, amp, freq, shift; int cr, cg, cb; };
            constexpr Range ranges[3] = {
                {220, 70, 1 / 160.0, 0, 110, 135, 165},
                {285, 55, 1 / 110.0, 40, 70, 125, 80},
                {350, 35, 1 / 80.0, 90, 85, 150, 60},
            };
            // The ranges are painted far to near, so a nearer ridge overwrites the farther ones
            // wherever it is higher.
            for (const Range& rg : ranges) {
                const double ridge = rg.base - rg.amp * fractal(x * rg.freq + rg.shift, rg.shift);
                if (y >= ridge) {
                    const double grain = fractal(x / 6.0 + rg.shift, y / 6.0) - 0.5;
                    // Shading darkens from 1 at the ridge line to 0.75 at the bottom of the
                    // picture.
                    const double shade = 1 - 0.25 * (y - ridge) / (H - ridge);
                    r = (rg.cr + 60 * grain) * shade;
                    g = (rg.cg + 70 * grain) * shade;
                    b = (rg.cb + 40 * grain) * shade;
                }
            }
            if (y > 395) {  // meadow in front, with flowers here and there
                const double grass = fractal(x / 3.0, y / 9.0);
                r = 60 + 60 * grass; g = 120 + 80 * grass; b = 40 + 30 * grass;
                // The noise is sampled per 3×3 block, so each flower is a 3-pixel square; about
                // 0.8% of the blocks get one.
                if (hashNoise(x / 3, y / 3) > 0.992) { r = 250; g = 220; b = 90; }
            }
            uchar* p = img.scanLine(y) + 3 * x;
            p[0] = static_cast<uchar>(clampByte(r));
            p[1] = static_cast<uchar>(clampByte(g));
            p[2] = static_cast<uchar>(clampByte(b));
        }
    }
    return img;
}

QImage sampleWatermark()
{
    QImage img(131, 47, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(25);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(45, 45, 60));
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Zendavo"));
    return img;
}

void drawCodePlaceholder(QPainter& p, QRect box, const QString& caption, QColor accent)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The white card reaches 12 pixels beyond the pattern on each side and 54 below it, leaving
    // room for the two-line caption.
    p.drawRoundedRect(box.adjusted(-12, -12, 12, 54), 10, 10);
    // A made-up pattern of squares in the place of a payment code.
    const int cells = 21, cell = box.width() / cells;
    p.setBrush(QColor(40, 40, 40));
    for (int cy = 0; cy < cells; ++cy)
        for (int cx = 0; cx < cells; ++cx) {
            // Three 7×7 corner blocks, each drawn as an outer ring with a 3×3 centre.
            const bool finder = (cx < 7 && cy < 7) || (cx >= cells - 7 && cy < 7) || (cx < 7 && cy >= cells - 7);
            bool on;
            if (finder) {
                const int fx = cx < 7 ? cx : cx - (cells - 7), fy = cy < 7 ? cy : cy - (cells - 7);
                on = fx == 0 || fx == 6 || fy == 0 || fy == 6 || (fx >= 2 && fx <= 4 && fy >= 2 && fy <= 4);
            } else {
                // The noise is offset by the caption's length, so captions of different lengths
                // get different patterns.
                on = hashNoise(cx + caption.size() * 31, cy) > 0.5;
            }
            if (on) p.drawRect(box.left() + cx * cell, box.top() + cy * cell, cell, cell);
        }
    p.setPen(accent);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRect(box.left() - 12, box.bottom() + 4, box.width() + 24, 46), Qt::AlignCenter, caption);
}

QImage thanksPicture()
{
    QImage img(650, 400, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient bg(0, 0, 0, 400);
    bg.setColorAt(0, QColor(255, 236, 214));
    bg.setColorAt(1, QColor(250, 205, 180));
    p.fillRect(img.rect(), bg);
    // In both of the window's languages, so the picture speaks whichever the window does.
    QFont title(QStringLiteral("WenQuanYi Micro Hei"));
    title.setPixelSize(28);
    p.setFont(title);
    p.setPen(QColor(170, 50, 40));
    p.drawText(QRect(0, 8, 650, 36), Qt::AlignCenter, QString::fromUtf8("感谢您使用 Zendavo！"));
    title.setPixelSize(20);
    p.setFont(title);
    p.drawText(QRect(0, 42, 650, 26), Qt::AlignCenter, QStringLiteral("Thank you for using Zendavo!"));
    title.setPixelSize(15);
    p.setFont(title);
    p.setPen(QColor(120, 60, 50));
    p.drawText(QRect(0, 70, 650, 22), Qt::AlignCenter,
               QString::fromUtf8("您的支持是我最大的鼓励 · Your support means the most to me"));
    drawCodePlaceholder(p, QRect(110, 102, 189, 189),
                        QString::fromUtf8("微信付款码（示意）\nWeChat Pay (sample)"), QColor(30, 130, 60));
    drawCodePlaceholder(p, QRect(351, 102, 189, 189),
                        QString::fromUtf8("支付宝付款码（示意）\nAlipay (sample)"), QColor(20, 90, 180));
    return img;
}

QImage programIcon()
{
    // ARGB with a transparent fill, so the corners outside the rounded square stay see-through.
    QImage img(128, 128, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient bg(0, 0, 128, 128);
    bg.setColorAt(0, QColor(60, 140, 220));
    bg.setColorAt(1, QColor(30, 70, 150));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(6, 6, 116, 116), 24, 24);
    // A photo with hills, and a stamp over its corner.
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(QRectF(24, 30, 80, 62));
    QPainterPath hills;
    hills.moveTo(28, 88);
    hills.cubicTo(45, 55, 60, 60, 72, 74);
    hills.cubicTo(82, 62, 92, 64, 100, 76);
    hills.lineTo(100, 88);
    hills.closeSubpath();
    p.setBrush(QColor(90, 170, 90));
    p.drawPath(hills);
    p.setBrush(QColor(250, 200, 70));
    p.drawEllipse(QPointF(84, 44), 7, 7);
    p.setBrush(QColor(230, 70, 60, 235));
    p.drawEllipse(QPointF(92, 94), 24, 24);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(68, 70, 48, 48), Qt::AlignCenter, QStringLiteral("Z"));
    return img;
}

bool writeWith(const QImage& img, const char* path, const char* format, int quality)
{
    QImageWriter writer(QString::fromUtf8(path), format);
    // A quality of -1 leaves the writer's default quality in place, as for the PNG here.
    if (quality >= 0) writer.setQuality(quality);
    // Progressive and optimised JPEG writing are turned off, so the same input gives the same
    // bytes.
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    return writer.write(img);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-assets OUTPUT_FOLDER\n");
        return 2;
    }
    // Registers the CJK font that the thanks picture and the captions ask for by name.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"));
    const QByteArray dir = QByteArray(argv[1]) + "/";
    // The && chain stops at the first write that fails, and the files after it are not written.
    const bool ok = writeBmp24(samplePhoto(), (dir + "sample_photo.bmp").constData()) &&
                    writeBmp24(sampleWatermark(), (dir + "sample_watermark.bmp").constData()) &&
                    writeWith(thanksPicture(), (dir + "thanks.jpg").constData(), "jpeg", 85) &&
                    writeWith(programIcon(), (dir + "zendavo.png").constData(), "png", -1);
    if (!ok) std::fprintf(stderr, "make-assets: could not write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
