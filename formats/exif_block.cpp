// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/exif_block.h"

#include <exiv2/exiv2.hpp>

#include <limits>
#include <mutex>

namespace zendavo {
namespace {

// The XMP toolkit calls this with lock set to take the mutex and cleared to release it.
void lockXmpToolkit(void* data, bool lock)
{
    auto* mutex = static_cast<std::mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

// exiv2 logs to stderr by default, and its XMP toolkit must be set up once before threads share
// it; runs decode and encode on several threads.
void prepareExiv2()
{
    // call_once makes the setup run once even when several threads reach it at the same time.
    static std::once_flag once;
    static std::mutex xmpMutex;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpMutex);
    });
}

bool decodeExif(std::span<const std::uint8_t> exifTiff, Exiv2::ExifData& data,
                Exiv2::ByteOrder& order)
{
    // Empty data is refused, and so is data too long for the 32-bit size that the exiv2 decoder
    // takes.
    if (exifTiff.empty() || exifTiff.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    prepareExiv2();
    order = Exiv2::ExifParser::decode(data, exifTiff.data(),
                                      static_cast<std::uint32_t>(exifTiff.size()));
    // Success needs at least one tag and a valid byte order.
    return !data.empty() && order != Exiv2::invalidByteOrder;
}

// Keeps the tag's own type where the new value fits in it.
void setDimension(Exiv2::ExifData& data, const char* key, int value)
{
    const auto found = data.findKey(Exiv2::ExifKey(key));
    if (found == data.end()) return;
    // For example 4000 stays a 16-bit value in a short tag, while 70000 is stored as 32-bit.
    if (found->typeId() == Exiv2::unsignedShort && value <= 0xFFFF)
        *found = static_cast<std::uint16_t>(value);
    else
        *found = static_cast<std::uint32_t>(value);
}

void removeThumbnail(Exiv2::ExifData& data)
{
    // The thumbnail's data goes first, then any tag still left in the Thumbnail group.
    Exiv2::ExifThumb(data).erase();
    for (auto it = data.begin(); it != data.end();) {
        if (it->groupName() == "Thumbnail")
            it = data.erase(it);
        else
            ++it;
    }
}

}  // namespace

int exifOrientation(std::span<const std::uint8_t> exifTiff)
{
    try {
        Exiv2::ExifData data;
        Exiv2::ByteOrder order = Exiv2::invalidByteOrder;
        // Unreadable EXIF means orientation 1, no turn.
        if (!decodeExif(exifTiff, data, order)) return 1;
        const auto found = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (found == data.end() || found->count() == 0) return 1;
        const long value = found->toLong(0);
        // Values outside 1 to 8 also fall back to 1.
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    } catch (...) {
        return 1;
    }
}

std::vector<std::uint8_t> exifForOutput(std::span<const std::uint8_t> exifTiff, int width,
                                        int height)
{
    try {
        Exiv2::ExifData data;
        Exiv2::ByteOrder order = Exiv2::invalidByteOrder;
        if (!decodeExif(exifTiff, data, order)) return {};
        const auto orientation = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        // Only an existing orientation tag is set to 1; none is added, and the dimension tags
        // below are likewise changed only if present.
        if (orientation != data.end()) *orientation = static_cast<std::uint16_t>(1);
        setDimension(data, "Exif.Photo.PixelXDimension", width);
        setDimension(data, "Exif.Photo.PixelYDimension", height);
        removeThumbnail(data);
        Exiv2::Blob blob;
        // Encoded in the source's byte order.
        Exiv2::ExifParser::encode(blob, order, data);
        return blob;
    } catch (...) {
        return {};
    }
}

std::string xmpForOutput(const std::string& xmp)
{
    try {
        if (xmp.empty()) return {};
        prepareExiv2();
        Exiv2::XmpData data;
        // A packet that fails to parse, or holds no properties, gives an empty string.
        if (Exiv2::XmpParser::decode(data, xmp) != 0 || data.empty()) return {};
        const auto orientation = data.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
        // A packet without an orientation is returned exactly as given, not re-encoded.
        if (orientation == data.end()) return xmp;
        orientation->setValue("1");
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, data) != 0) return {};
        return packet;
    } catch (...) {
        return {};
    }
}

}  // namespace zendavo
