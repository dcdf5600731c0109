// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/image_converter.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <new>
#include <system_error>

#include "formats/bmp_decoder.h"
#include "formats/bmp_writer.h"
#include "formats/exif_block.h"
#include "formats/heif_decoder.h"
#include "formats/jpeg_decoder.h"
#include "formats/jxl_decoder.h"
#include "formats/orientation.h"
#include "formats/pcx_decoder.h"
#include "formats/photo_cd_decoder.h"
#include "formats/png_decoder.h"
#include "formats/rgb24.h"
#include "formats/tiff_decoder.h"
#include "formats/webp_decoder.h"
#include "util/c_file.h"
#include "util/large_buffer.h"

namespace zendavo {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReadBuffer = 64 << 10;

// The whole file in one buffer, for the decoders whose codecs want it at once. 0, or the errno
// that kept it from being read.
int readWhole(std::FILE* file, std::vector<std::uint8_t>& bytes)
{
    int error = 0;
    try {
        const std::int64_t length = fileLength(file);
        resizeLargeBuffer(bytes, length > 0 ? static_cast<std::size_t>(length) : 0);
        std::size_t used = 0;
        std::array<std::uint8_t, 1 << 12> more{};
        std::rewind(file);
        for (;;) {
            // Past the size found above, a file that grew meanwhile is appended to.
            const bool within = used < bytes.size();
            std::uint8_t* into = within ? bytes.data() + used : more.data();
            const std::size_t room = within ? bytes.size() - used : more.size();
            errno = 0;
            const std::size_t got = std::fread(into, 1, room, file);
            if (got == 0) {
                if (std::ferror(file)) error = errno != 0 ? errno : EIO;
                break;
            }
            if (!within) bytes.insert(bytes.end(), more.begin(), more.begin() + got);
            used += got;
        }
        bytes.resize(used);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    if (error != 0) bytes.clear();
    return error;
}

// Decodes with a decoder that has taken the source.
ConvertStatus readWith(ImageDecoder& decoder, Picture& image, ConvertDetails& details)
{
    if (!decoder.read(image)) return ConvertStatus::Undecodable;
    // A picture its decoder turned already is never turned a second time by its EXIF.
    details.orientation = decoder.uprightAlready()
                              ? 1
                              : validOrientation(exifOrientation(image.metadata.exif));
    details.warning = decoder.warning();
    return ConvertStatus::Ok;
}

// The first decoder that takes the bytes decodes them; a failed read is final. The phone and
// web formats come after the older ones, and Photo CD, which has no signature, stays last.
ConvertStatus decode(std::span<const std::uint8_t> bytes, Picture& image, ConvertDetails& details,
                     const ConvertOptions& options)
{
    JpegDecoder jpeg;
    BmpDecoder bmp;
    TiffDecoder tiff;
    PngDecoder png;
    PcxDecoder pcx;
    HeifDecoder heif(options.threads);
    WebpDecoder webp(options.threads);
    JpegXlDecoder jxl(options.threads);
    PhotoCdDecoder photoCd;
    const std::array<ImageDecoder*, 9> order{&jpeg, &bmp,  &tiff, &png,    &pcx,
                                             &heif, &webp, &jxl,  &photoCd};
    for (ImageDecoder* decoder : order) {
        if (decoder->open(bytes)) return readWith(*decoder, image, details);
    }
    return ConvertStatus::Undecodable;
}

// JPEG, TIFF and PNG files are decoded as they are read, not held whole beside their pixels.
// Their signatures are refused by every decoder before them in the order above, so taking them
// first decides nothing differently; a file none of them takes goes through that order whole.
ConvertStatus decode(std::FILE* file, Picture& image, ConvertDetails& details,
                     const ConvertOptions& options)
{
    JpegDecoder jpeg;
    TiffDecoder tiff;
    PngDecoder png;
    for (ImageDecoder* decoder : std::array<ImageDecoder*, 3>{&jpeg, &tiff, &png}) {
        if (!decoder->openFile(file)) continue;
        errno = 0;
        const ConvertStatus status = readWith(*decoder, image, details);
        // A read that failed is no truncated photo to make the best of; errno is the failed
        // read's, as the codecs call nothing that sets it after.
        if (std::ferror(file)) {
            details.systemError = errno != 0 ? errno : EIO;
            return ConvertStatus::Undecodable;
        }
        return status;
    }
    std::vector<std::uint8_t> bytes;
    if (const int readError = readWhole(file, bytes); readError != 0) {
        details.systemError = readError;
        return ConvertStatus::Undecodable;
    }
    return decode(std::span<const std::uint8_t>(bytes), image, details, options);
}

bool writeBmp(const fs::path& destination, const Picture& image, int orientation)
{
    BmpWriter writer;
    return writer.open(destination, image, 24, orientation) && writer.write();
}

// Decodes `source` (bytes, or an open file); a failure leaves only its reason in the details.
template <typename Source>
ConvertStatus decodeSafely(Source source, Picture& image, ConvertDetails& details,
                           const ConvertOptions& options)
{
    try {
        if (decode(source, image, details, options) == ConvertStatus::Ok) return ConvertStatus::Ok;
    } catch (const std::bad_alloc&) {
    }
    const int reason = details.systemError;
    details = {};
    details.systemError = reason;
    return ConvertStatus::Undecodable;
}

// The file and its read buffer are let go once the picture is decoded, before its copy is
// written.
ConvertStatus decodeFile(const fs::path& path, Picture& image, ConvertDetails& details,
                         const ConvertOptions& options)
{
    // Codecs ask for a few KiB at a time and each read of the file is a system call: one read
    // fills this much. Declared before the file, which uses it until it is closed.
    std::vector<char> readBuffer;
    try {
        readBuffer.resize(kReadBuffer);
    } catch (const std::bad_alloc&) {
        details.systemError = ENOMEM;
        return ConvertStatus::Undecodable;
    }
    const CFile file = openForReading(path);
    if (!file) {
        details.systemError = errno;
        return ConvertStatus::Undecodable;
    }
    std::setvbuf(file.get(), readBuffer.data(), _IOFBF, readBuffer.size());
    return decodeSafely(file.get(), image, details, options);
}

// Writes the working copy; the copy cannot hold the metadata, which travels beside it.
ConvertStatus writeCopy(Picture image, const fs::path& destination, ConvertDetails& details)
{
    details.metadata = std::move(image.metadata);
    if (image.bitsPerPixel() != 24) {
        Picture rgb;
        if (!toRgb24(image, rgb)) return ConvertStatus::Undecodable;
        image.clear();
        image = std::move(rgb);
    }
    errno = 0;
    if (writeBmp(destination, image, details.orientation)) return ConvertStatus::Ok;
    details.systemError = errno;
    return ConvertStatus::WriteFailed;
}

}  // namespace

ConvertStatus convertToBmp(const std::optional<fs::path>& source,
                           const std::optional<fs::path>& destination)
{
    ConvertDetails ignored;
    return convertToBmp(source, destination, ignored);
}

ConvertStatus convertToBmp(const std::optional<fs::path>& source,
                           const std::optional<fs::path>& destination, ConvertDetails& details)
{
    return convertToBmp(source, destination, details, ConvertOptions{});
}

ConvertStatus convertToBmp(const std::optional<fs::path>& source,
                           const std::optional<fs::path>& destination, ConvertDetails& details,
                           const ConvertOptions& options)
{
    details = {};
    if (!source || !destination) return ConvertStatus::MissingPath;
    std::error_code error;
    if (fs::symlink_status(*source, error).type() == fs::file_type::not_found) {
        details.systemError = ENOENT;
        return ConvertStatus::SourceMissing;
    }
    // Folders, and devices or pipes that could block the reader, are no pictures.
    const fs::file_status status = fs::status(*source, error);
    if (!fs::is_regular_file(status)) {
        // A link to nothing, a folder that may not be looked into: say why.
        if (error)
            details.systemError = error.value();
        else if (fs::is_directory(status))
            details.systemError = EISDIR;
        return ConvertStatus::Undecodable;
    }
    Picture image;
    if (const ConvertStatus decoded = decodeFile(*source, image, details, options);
        decoded != ConvertStatus::Ok)
        return decoded;
    return writeCopy(std::move(image), *destination, details);
}

ConvertStatus convertBytesToBmp(std::span<const std::uint8_t> bytes, const fs::path& destination,
                                ConvertDetails& details, const ConvertOptions& options)
{
    details = {};
    Picture image;
    if (const ConvertStatus decoded = decodeSafely(bytes, image, details, options);
        decoded != ConvertStatus::Ok)
        return decoded;
    return writeCopy(std::move(image), destination, details);
}

}  // namespace zendavo
