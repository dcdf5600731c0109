// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/image_encoder.h"

#include <algorithm>
#include <new>

#include "util/ascii_case.h"
#include "formats/bmp_writer.h"
#include "util/file_io.h"
#include "formats/jpeg_encoder.h"
#include "util/large_buffer.h"
#include "formats/output_metadata.h"
#include "formats/png_encoder.h"
#include "formats/red_blue_swap.h"
#include "formats/webp_encoder.h"
#include "imaging/bmp_buffer.h"
#include "imaging/image_limits.h"

namespace zendavo {
namespace {

// An empty string also counts as all spaces, so encodeBmp writes no file for an empty path.
bool allSpaces(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// The picture as BmpWriter writes it: rows bottom-up, filler set to zero.
bool encodeBmpFile(const PictureView& picture, std::vector<std::uint8_t>& encoded)
{
    // Only Bgr24 and Rgb24 are accepted. BGR rows are copied as they are and RGB rows are swapped,
    // since a BMP stores blue first.
    const bool bgr = picture.layout() == PixelLayout::Bgr24;
    if (!bgr && picture.layout() != PixelLayout::Rgb24) return false;
    try {
        BmpBuffer bmp = blankBmp(picture.width(), picture.height());
        const std::optional<MutablePictureView> out = bmp.mutablePixels();
        if (!out) return false;
        for (int r = 0; r < picture.height(); ++r) {
            if (bgr)
                std::copy_n(picture.row(r), picture.rowBytes(), out->row(r));
            else
                swapRedBlue(picture.row(r), out->row(r), static_cast<std::size_t>(picture.width()));
        }
        // encoded is replaced only once every row is in place; a failure leaves it untouched.
        encoded = std::move(bmp.bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Metadata is prepared only when the caller supplies it and the format is JPEG, PNG or WebP, sized
// to the picture; BMP output carries none.
bool encode(const PictureView& picture, EncoderFormat format, const EncodeOptions& options,
            std::vector<std::uint8_t>& encoded)
{
    std::optional<OutputMetadata> metadata;
    if (options.metadata && (format == EncoderFormat::Jpeg || format == EncoderFormat::Png ||
                             format == EncoderFormat::Webp))
        metadata = outputMetadata(*options.metadata, picture.width(), picture.height());
    const OutputMetadata* carried = metadata ? &*metadata : nullptr;
    switch (format) {
        case EncoderFormat::Bmp: return encodeBmpFile(picture, encoded);
        case EncoderFormat::Jpeg: {
            JpegSettings settings;
            settings.quality = options.quality;
            // With sourceQuality, options.quality is ignored. The default is used, and any JPEG
            // compression recorded for the source is passed on by pointer, valid only as long as
            // options lives.
            if (options.sourceQuality) {
                settings.quality = kDefaultJpegQuality;
                if (options.metadata && options.metadata->jpegCompression)
                    settings.sourceCompression = &*options.metadata->jpegCompression;
            }
            return encodeJpeg(picture, settings, carried, encoded);
        }
        case EncoderFormat::Png: return encodePng(picture, carried, encoded);
        case EncoderFormat::Webp:
            return encodeWebp(picture, options.sourceQuality ? kDefaultWebpQuality : options.quality,
                              carried, encoded);
        // Gif and Tiff have extensions below but no encoder here, so they fail.
        default: return false;
    }
}

// The pixels of a "BM" file of 24 bits whose whole pixel array lies inside the buffer and
// whose size is within the image limits.
std::optional<PictureView> encodablePixels(std::span<const std::uint8_t> bmp)
{
    // bmpPixels then checks the 24-bit depth and that the pixel array lies inside the buffer.
    if (bmp.size() < kBmpHeaderSize || bmp[0] != 'B' || bmp[1] != 'M') return std::nullopt;
    const std::optional<PictureView> pixels = bmpPixels(bmp);
    if (!pixels || !withinImageLimits(pixels->width(), pixels->height())) return std::nullopt;
    return pixels;
}

}  // namespace

std::string defaultExtension(EncoderFormat format)
{
    switch (format) {
        case EncoderFormat::Bmp: return ".bmp";
        case EncoderFormat::Jpeg: return ".jpg";
        case EncoderFormat::Gif: return ".gif";
        case EncoderFormat::Tiff: return ".tiff";
        case EncoderFormat::Png: return ".png";
        case EncoderFormat::Webp: return ".webp";
    }
    // Reached only for a value outside the enumerators, giving an empty extension.
    return "";
}

std::string encodedFileName(const std::string& outputPath, EncoderFormat format)
{
    const std::string extension = defaultExtension(format);
    // The ending is compared case-insensitively, so "photo.JPG" stays as it is, while "photo"
    // becomes "photo.jpg" and "photo.jpeg" becomes "photo.jpeg.jpg". A path shorter than the
    // extension is compared whole, and an empty extension leaves the path unchanged.
    const std::size_t tail = std::min(extension.size(), outputPath.size());
    const std::string_view ending = std::string_view(outputPath).substr(outputPath.size() - tail);
    return equalIgnoringAsciiCase(ending, extension) ? outputPath : outputPath + extension;
}

// This overload sets only the quality: no metadata and no sourceQuality.
int encodeBmp(std::span<const std::uint8_t> bmpBytes, EncoderFormat format,
              const std::string& outputPath, std::vector<std::uint8_t>* encodedBytes, int quality)
{
    EncodeOptions options;
    options.quality = quality;
    return encodeBmp(bmpBytes, format, outputPath, options, encodedBytes);
}

// Returns 1 on success and 0 on any failure.
int encodeBmp(std::span<const std::uint8_t> bmpBytes, EncoderFormat format,
              const std::string& outputPath, const EncodeOptions& options,
              std::vector<std::uint8_t>* encodedBytes)
{
    if (bmpBytes.size() < 3) return 0;
    const std::optional<PictureView> pixels = encodablePixels(bmpBytes);
    if (!pixels) return 0;
    std::optional<std::vector<std::uint8_t>> encoded = encodePicture(*pixels, format, options);
    if (!encoded) return 0;
    // The file is written before encodedBytes is filled, so a failed write leaves the caller's
    // buffer untouched.
    if (!allSpaces(outputPath) &&
        !writeFileAtomically(encodedFileName(outputPath, format), *encoded))
        return 0;
    if (encodedBytes) *encodedBytes = std::move(*encoded);
    return 1;
}

std::optional<std::vector<std::uint8_t>> encodePicture(const PictureView& picture,
                                                       EncoderFormat format,
                                                       const EncodeOptions& options)
{
    if (picture.empty()) return std::nullopt;
    std::vector<std::uint8_t> encoded;
    // An encoder that reports success but produces no bytes also counts as a failure.
    if (!encode(picture, format, options, encoded) || encoded.empty()) return std::nullopt;
    return encoded;
}

}  // namespace zendavo
