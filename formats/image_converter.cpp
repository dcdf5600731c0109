// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/image_converter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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
#include "util/large_buffer.h"

namespace zendavo {
namespace {

namespace fs = std::filesystem;

// The whole file in one buffer, so every decoder looks at the same bytes and the file is read
// once. 0, or the errno that kept it from being opened or read.
int readSource(const fs::path& path, std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else {
        try {
            resizeLargeBuffer(bytes, static_cast<std::size_t>(info.st_size));
            std::size_t used = 0;
            std::array<std::uint8_t, 1 << 12> more{};
            for (;;) {
                // Past the size fstat gave, a file that grew meanwhile is appended to.
                const bool within = used < bytes.size();
                std::uint8_t* into = within ? bytes.data() + used : more.data();
                const std::size_t room = within ? bytes.size() - used : more.size();
                const ssize_t got = ::read(fd, into, room);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) {
                    error = errno;
                    break;
                }
                if (got == 0) break;
                if (!within) bytes.insert(bytes.end(), more.begin(), more.begin() + got);
                used += static_cast<std::size_t>(got);
            }
            bytes.resize(used);
        } catch (const std::bad_alloc&) {
            error = ENOMEM;
        }
    }
    ::close(fd);
    if (error != 0) bytes.clear();
    return error;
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
        if (!decoder->open(bytes)) continue;
        if (!decoder->read(image)) return ConvertStatus::Undecodable;
        // A picture its decoder turned already is never turned a second time by its EXIF.
        details.orientation = decoder->uprightAlready()
                                  ? 1
                                  : validOrientation(exifOrientation(image.metadata.exif));
        details.warning = decoder->warning();
        return ConvertStatus::Ok;
    }
    return ConvertStatus::Undecodable;
}

bool writeBmp(const fs::path& destination, const Picture& image, int orientation)
{
    BmpWriter writer;
    return writer.open(destination, image, 24, orientation) && writer.write();
}

ConvertStatus decodeAndWrite(std::span<const std::uint8_t> bytes, const fs::path& destination,
                             ConvertDetails& details, const ConvertOptions& options)
{
    Picture image;
    try {
        if (const ConvertStatus decoded = decode(bytes, image, details, options);
            decoded != ConvertStatus::Ok) {
            details = {};
            return decoded;
        }
    } catch (const std::bad_alloc&) {
        details = {};
        return ConvertStatus::Undecodable;
    }
    // The working copy cannot hold the metadata: it travels beside it.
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
    std::vector<std::uint8_t> bytes;
    if (const int readError = readSource(*source, bytes); readError != 0) {
        details.systemError = readError;
        return ConvertStatus::Undecodable;
    }
    return decodeAndWrite(bytes, *destination, details, options);
}

ConvertStatus convertBytesToBmp(std::span<const std::uint8_t> bytes, const fs::path& destination,
                                ConvertDetails& details, const ConvertOptions& options)
{
    details = {};
    return decodeAndWrite(bytes, destination, details, options);
}

}  // namespace zendavo
