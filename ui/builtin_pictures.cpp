// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/builtin_pictures.h"

#include <QFile>

namespace zendavo {

namespace {

BmpBuffer resourceBytes(const char* name)
{
    QFile file(QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    return BmpBuffer{std::vector<std::uint8_t>(data.begin(), data.end())};
}

}  // namespace

BmpBuffer samplePhoto()
{
    return resourceBytes(":/zendavo/sample_photo.bmp");
}

BmpBuffer sampleWatermark()
{
    return resourceBytes(":/zendavo/sample_watermark.bmp");
}

QImage thanksPicture()
{
    return QImage(QStringLiteral(":/zendavo/thanks.jpg"), "JPEG");
}

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/zendavo/zendavo.png"));
}

QImage imageOfBmp(const BmpBuffer& bmp)
{
    const std::optional<PictureView> pixels = bmp.pixels();
    if (!pixels) return {};
    QImage image(pixels->width(), pixels->height(), QImage::Format_RGB888);
    for (int r = 0; r < pixels->height(); ++r) {
        uchar* line = image.scanLine(r);
        const std::uint8_t* in = pixels->row(r);
        for (int c = 0; c < pixels->width(); ++c, in += 3) {
            line[3 * c] = in[2];
            line[3 * c + 1] = in[1];
            line[3 * c + 2] = in[0];
        }
    }
    return image;
}

}  // namespace zendavo
