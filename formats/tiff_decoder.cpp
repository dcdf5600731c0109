// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/tiff_decoder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include <tiffio.h>

#include "imaging/image_limits.h"
#include "formats/over_white.h"

namespace zendavo {
namespace {

// libtiff's own buffers are bounded like any codec's.
constexpr tmsize_t kMaxSingleAllocation = kMaxDecodeBytes;

// Returning 1 keeps libtiff from passing the message on to its global handlers.
int ignoreTiffMessage(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// libtiff's file procedures over the decoder's source, which is the handle.
tmsize_t readSource(thandle_t handle, void* into, tmsize_t count)
{
    if (count < 0) return -1;
    return static_cast<tmsize_t>(
        static_cast<SourceBytes*>(handle)->read(into, static_cast<std::size_t>(count)));
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t)
{
    return -1;
}

// As lseek: the offset is signed, a position before the start is refused, and one past the
// end is allowed (reads there give nothing).
toff_t seekSource(thandle_t handle, toff_t offset, int whence)
{
    auto& source = *static_cast<SourceBytes*>(handle);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<std::int64_t>(source.position());
    else if (whence == SEEK_END)
        base = static_cast<std::int64_t>(source.size());
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, static_cast<std::int64_t>(offset), &target) || target < 0)
        return static_cast<toff_t>(-1);
    source.seek(static_cast<std::uint64_t>(target));
    return source.position();
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t sizeOfSource(thandle_t handle)
{
    return static_cast<SourceBytes*>(handle)->size();
}

int mapNothing(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

TIFF* openQuietly(SourceBytes& source)
{
    const std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ignoreTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreTiffMessage, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
    // "m": plain reads through the procedures above, as from a file.
    return TIFFClientOpenExt("source", "rm", &source, readSource, writeNothing, seekSource,
                             closeNothing, sizeOfSource, mapNothing, unmapNothing, options.get());
}

// libtiff hands RGB with alpha back premultiplied, but grey with alpha as stored; without
// alpha, alpha is 255.
void copyRow(const std::uint32_t* in, std::uint8_t* out, std::uint32_t width, bool straightAlpha)
{
    for (std::uint32_t x = 0; x < width; ++x, out += 3) {
        const unsigned alpha = TIFFGetA(in[x]);
        if (straightAlpha) {
            out[0] = overWhite(TIFFGetR(in[x]), alpha);
            out[1] = overWhite(TIFFGetG(in[x]), alpha);
            out[2] = overWhite(TIFFGetB(in[x]), alpha);
        } else {
            out[0] = premultipliedOverWhite(TIFFGetR(in[x]), alpha);
            out[1] = premultipliedOverWhite(TIFFGetG(in[x]), alpha);
            out[2] = premultipliedOverWhite(TIFFGetB(in[x]), alpha);
        }
    }
}

// Grey with an unassociated alpha: the one case libtiff leaves unmultiplied.
bool hasStraightGreyAlpha(TIFF* tiff)
{
    std::uint16_t photometric = 0;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 ||
        (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE))
        return false;
    return TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) == 1 && extraCount >= 1 &&
           extra != nullptr && extra[0] == EXTRASAMPLE_UNASSALPHA;
}

// Every strip or tile lies inside the file, and together they are large enough for the picture
// they claim to hold.
bool hasDataForPicture(TIFF* tiff, std::int64_t fileBytes, std::uint32_t width,
                       std::uint32_t height)
{
    const std::uint32_t count =
        TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    if (count == 0 || count > static_cast<std::uint64_t>(fileBytes)) return false;
    std::uint64_t dataBytes = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        int failed = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, k, &failed);
        if (failed) return false;
        const std::uint64_t bytes = TIFFGetStrileByteCountWithErr(tiff, k, &failed);
        if (failed || offset > static_cast<std::uint64_t>(fileBytes) ||
            bytes > static_cast<std::uint64_t>(fileBytes) - offset)
            return false;
        dataBytes += bytes;
    }
    std::uint16_t bitsPerSample = 1, samplesPerPixel = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    const std::uint64_t bits = std::uint64_t{width} * height *
                               std::max<std::uint16_t>(1, bitsPerSample) *
                               std::max<std::uint16_t>(1, samplesPerPixel);
    return dataBytes > 0 && bits / 8 <= dataBytes * TiffDecoder::kMaxExpansion;
}

// Rows stored top first in strips: one strip of samples at a time instead of the whole picture.
bool readByStrips(TIFF* tiff, Picture& image, std::uint32_t rowsPerStrip, bool straightAlpha)
{
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    std::vector<std::uint32_t> samples(std::size_t{width} * rowsPerStrip);
    for (std::uint32_t row = 0; row < height; row += rowsPerStrip) {
        if (TIFFReadRGBAStrip(tiff, row, samples.data()) != 1) return false;
        // Each strip arrives bottom row first.
        const std::uint32_t rows = std::min(rowsPerStrip, height - row);
        for (std::uint32_t k = 0; k < rows; ++k)
            copyRow(samples.data() + std::size_t{rows - 1 - k} * width,
                    image.row(static_cast<int>(row + k)), width, straightAlpha);
    }
    return true;
}

bool readWhole(TIFF* tiff, Picture& image, bool straightAlpha)
{
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    std::vector<std::uint32_t> samples(std::size_t{width} * height);
    // Asking for the top row first saves flipping the rows afterwards.
    if (TIFFReadRGBAImageOriented(tiff, width, height, samples.data(), ORIENTATION_TOPLEFT, 0) != 1)
        return false;
    for (std::uint32_t r = 0; r < height; ++r)
        copyRow(samples.data() + std::size_t{r} * width, image.row(static_cast<int>(r)), width,
                straightAlpha);
    return true;
}

// Strips can be read one by one only when they hold the rows in display order.
std::uint32_t usableRowsPerStrip(TIFF* tiff, std::uint32_t height)
{
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    std::uint32_t rowsPerStrip = height;
    if (TIFFIsTiled(tiff) || TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation) != 1 ||
        orientation != ORIENTATION_TOPLEFT ||
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) != 1)
        return 0;
    return rowsPerStrip >= 1 && rowsPerStrip < height ? rowsPerStrip : 0;
}

}  // namespace

bool TiffDecoder::start()
{
    tiff_ = openQuietly(source_);
    std::uint32_t width = 0, height = 0;
    if (!tiff_ || TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0 ||
        !withinImageLimits(width, height) ||
        !hasDataForPicture(tiff_, static_cast<std::int64_t>(source_.size()), width, height))
        return false;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    straightAlpha_ = hasStraightGreyAlpha(tiff_);
    return true;
}

bool TiffDecoder::decode(Picture& target)
{
    bool ok = target.create(width_, height_, 24);
    try {
        if (ok) {
            const std::uint32_t rowsPerStrip =
                usableRowsPerStrip(tiff_, static_cast<std::uint32_t>(height_));
            ok = rowsPerStrip > 0 ? readByStrips(tiff_, target, rowsPerStrip, straightAlpha_)
                                  : readWhole(tiff_, target, straightAlpha_);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    return ok;
}

void TiffDecoder::finish()
{
    if (tiff_) TIFFClose(tiff_);
    tiff_ = nullptr;
    straightAlpha_ = false;
}

}  // namespace zendavo
