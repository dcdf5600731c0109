// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/jxl_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include "formats/compressed_limits.h"
#include "formats/loaded_codecs.h"
#include "formats/interleaved_rows.h"
#include "util/large_buffer.h"

namespace zendavo {
namespace {

// Only reached once start has found the library loaded.
const JxlCalls& jxl()
{
    // Dereferences without a check, so it must only be called after start has seen jxlCalls()
    // non-null.
    return *jxlCalls();
}

// The two ways a JPEG XL file starts (a bare codestream, or the container's signature box),
// checked before libjxl is loaded for it.
bool maybeJpegXl(std::span<const std::uint8_t> bytes)
{
    constexpr std::array<std::uint8_t, 2> kCodestream{0xFF, 0x0A};
    constexpr std::array<std::uint8_t, 12> kContainer{0, 0, 0, 0x0C, 'J', 'X', 'L', ' ',
                                                      0x0D, 0x0A, 0x87, 0x0A};
    // Rejects non-JPEG-XL bytes cheaply, so libjxl is never loaded for other formats.
    const auto startsWith = [&](std::span<const std::uint8_t> signature) {
        return bytes.size() >= signature.size() &&
               std::equal(signature.begin(), signature.end(), bytes.begin());
    };
    return startsWith(kCodestream) || startsWith(kContainer);
}

}  // namespace

struct JpegXlDecoder::Session {
    // Basic info found by start and reused by decode for depth, alpha and premultiplication.
    JxlBasicInfo info{};
};

namespace {

constexpr std::string_view kExifPrefix{"Exif\0\0", 6};

// Destruction goes through the loaded library's own function table.
struct CodecDeleter {
    void operator()(::JxlDecoder* codec) const { jxl().JxlDecoderDestroy(codec); }
};
using Codec = std::unique_ptr<::JxlDecoder, CodecDeleter>;

struct RunnerDeleter {
    void operator()(void* runner) const { jxl().JxlThreadParallelRunnerDestroy(runner); }
};

// Each call makes a fresh decoder over the whole buffer, so start, gatherBoxes and decode each
// take their own pass. Closing the input tells libjxl no more bytes follow; any failure gives
// null.
Codec codecOver(std::span<const std::uint8_t> data, int events)
{
    Codec codec(jxl().JxlDecoderCreate(nullptr));
    if (!codec || jxl().JxlDecoderSubscribeEvents(codec.get(), events) != JXL_DEC_SUCCESS ||
        jxl().JxlDecoderSetInput(codec.get(), data.data(), data.size()) != JXL_DEC_SUCCESS)
        return nullptr;
    jxl().JxlDecoderCloseInput(codec.get());
    return codec;
}

// The Exif box starts with a 4-byte big-endian count of bytes to skip before the TIFF header.
std::vector<std::uint8_t> exifOfBox(const std::vector<std::uint8_t>& box)
{
    if (box.size() < 4) return {};
    // Big-endian skip count; for example 00 00 00 06 skips six bytes, so the TIFF data starts at
    // offset 10.
    const std::uint32_t skip = (std::uint32_t{box[0]} << 24) | (std::uint32_t{box[1]} << 16) |
                               (std::uint32_t{box[2]} << 8) | box[3];
    // The first check makes box.size() - 4 safe, and this one keeps the skip inside the box.
    if (skip > box.size() - 4) return {};
    auto begin = box.begin() + 4 + skip;
    // An "Exif\0\0" prefix, when present, is also dropped so the result matches the Exif the JPEG
    // decoder keeps.
    if (static_cast<std::size_t>(box.end() - begin) >= kExifPrefix.size() &&
        std::equal(kExifPrefix.begin(), kExifPrefix.end(), begin))
        begin += kExifPrefix.size();
    return {begin, box.end()};
}

// Boxes may lie after the codestream, so they are looked for in a pass of their own, which
// skips the pixels.
void gatherBoxes(std::span<const std::uint8_t> data, PictureMetadata& metadata)
{
    const Codec codec = codecOver(data, JXL_DEC_BOX);
    // Decompressed boxes are asked for so compressed Exif or XMP comes out as plain bytes.
    if (!codec || jxl().JxlDecoderSetDecompressBoxes(codec.get(), JXL_TRUE) != JXL_DEC_SUCCESS) return;
    std::vector<std::uint8_t> box;
    std::string type;
    const auto keep = [&] {
        // Releasing returns how much of the buffer libjxl left unwritten, and that tail is trimmed
        // off.
        box.resize(box.size() - jxl().JxlDecoderReleaseBoxBuffer(codec.get()));
        // Only the first Exif and the first XMP box are kept.
        if (type == "Exif" && metadata.exif.empty()) metadata.exif = exifOfBox(box);
        if (type == "xml " && metadata.xmp.empty()) metadata.xmp.assign(box.begin(), box.end());
        type.clear();
    };
    for (;;) {
        const JxlDecoderStatus status = jxl().JxlDecoderProcessInput(codec.get());
        if (status == JXL_DEC_BOX) {
            // A new box event means the previous box is complete, so it is stored now.
            if (!type.empty()) keep();
            JxlBoxType name{};
            // JXL_TRUE asks for the type of the decompressed content, not the compressed box's own
            // type.
            if (jxl().JxlDecoderGetBoxType(codec.get(), name, JXL_TRUE) != JXL_DEC_SUCCESS) return;
            type.assign(name, sizeof name);
            // Boxes of other types get no buffer, so libjxl skips their contents.
            if (type != "Exif" && type != "xml ") {
                type.clear();
                continue;
            }
            // Starts with 4096 bytes; the buffer grows only when libjxl reports it full.
            box.assign(4096, 0);
            if (jxl().JxlDecoderSetBoxBuffer(codec.get(), box.data(), box.size()) != JXL_DEC_SUCCESS)
                return;
        } else if (status == JXL_DEC_BOX_NEED_MORE_OUTPUT) {
            const std::size_t left = jxl().JxlDecoderReleaseBoxBuffer(codec.get());
            const std::size_t used = box.size() - left;
            // Doubles up to kMaxBoxBytes; a box still too big stops the whole gather, keeping only
            // boxes already stored.
            if (box.size() >= JpegXlDecoder::kMaxBoxBytes) return;
            box.resize(std::min(box.size() * 2, JpegXlDecoder::kMaxBoxBytes));
            // The new buffer is handed over past the bytes already written, so libjxl continues
            // where it stopped.
            if (jxl().JxlDecoderSetBoxBuffer(codec.get(), box.data() + used, box.size() - used) !=
                JXL_DEC_SUCCESS)
                return;
        } else {
            // Success means the input has ended, so the last box is stored; an error drops it.
            if (status == JXL_DEC_SUCCESS && !type.empty()) keep();
            return;
        }
    }
}

// Only a profile the file carries is kept: a colour space named by enum writes none.
void takeProfile(::JxlDecoder* codec, PictureMetadata& metadata)
{
    // Success here means the colour space is given by enum rather than an embedded profile, so
    // none is kept.
    if (jxl().JxlDecoderGetColorAsEncodedProfile(codec, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                           nullptr) == JXL_DEC_SUCCESS)
        return;
    std::size_t size = 0;
    // An empty profile or one over kMaxBoxBytes is skipped.
    if (jxl().JxlDecoderGetICCProfileSize(codec, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &size) !=
            JXL_DEC_SUCCESS ||
        size == 0 || size > JpegXlDecoder::kMaxBoxBytes)
        return;
    metadata.icc.resize(size);
    if (jxl().JxlDecoderGetColorAsICCProfile(codec, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                       metadata.icc.data(), size) != JXL_DEC_SUCCESS)
        metadata.icc.clear();
}

}  // namespace

// Fewer than one thread is raised to one, which later means no parallel runner.
JpegXlDecoder::JpegXlDecoder(int threads) : threads_(std::max(1, threads)) {}
JpegXlDecoder::~JpegXlDecoder() = default;

bool JpegXlDecoder::start()
{
    // The cheap signature check comes before jxlCalls(), which is where the library is loaded.
    if (!maybeJpegXl(data_) || !jxlCalls()) return false;
    // libjxl's own check also rejects input too short to judge.
    const JxlSignature signature = jxl().JxlSignatureCheck(data_.data(), data_.size());
    if (signature != JXL_SIG_CODESTREAM && signature != JXL_SIG_CONTAINER) return false;
    // Basic info arrives before the colour encoding, so reaching the colour encoding ends the
    // header pass.
    const Codec codec = codecOver(data_, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING);
    if (!codec) return false;
    session_ = std::make_unique<Session>();
    JxlBasicInfo& info = session_->info;
    bool haveInfo = false;
    try {
        for (;;) {
            const JxlDecoderStatus status = jxl().JxlDecoderProcessInput(codec.get());
            if (status == JXL_DEC_BASIC_INFO) {
                if (jxl().JxlDecoderGetBasicInfo(codec.get(), &info) != JXL_DEC_SUCCESS) return false;
                // Turned sideways, the picture's width is the stored height.
                const bool sideways = info.orientation >= JXL_ORIENT_TRANSPOSE;
                // Each side is capped at 2^30 so the int cast cannot overflow;
                // withinCompressedLimits then judges the size against the file size.
                width_ = static_cast<int>(
                    std::min<std::uint32_t>(sideways ? info.ysize : info.xsize, 1u << 30));
                height_ = static_cast<int>(
                    std::min<std::uint32_t>(sideways ? info.xsize : info.ysize, 1u << 30));
                if (!withinCompressedLimits(width_, height_, data_.size())) return false;
                haveInfo = true;
            } else if (status == JXL_DEC_COLOR_ENCODING) {
                takeProfile(codec.get(), metadata_);
                break;
            } else {
                // Any other status, an error included, refuses the file.
                return false;
            }
        }
        // Refused when the colour encoding came without basic info first.
        if (!haveInfo) return false;
        // Box gathering runs only after the header pass has succeeded.
        gatherBoxes(data_, metadata_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool JpegXlDecoder::decode(Picture& target)
{
    const JxlBasicInfo& info = session_->info;
    // start's decoder is already gone, so decode reads the file again from its start.
    const Codec codec = codecOver(data_, JXL_DEC_FULL_IMAGE);
    if (!codec) return false;
    std::unique_ptr<void, RunnerDeleter> runner;
    // A runner that cannot be made or attached fails the decode instead of falling back to one
    // thread.
    if (threads_ > 1) {
        runner.reset(jxl().JxlThreadParallelRunnerCreate(nullptr, static_cast<std::size_t>(threads_)));
        if (!runner || jxl().JxlDecoderSetParallelRunner(codec.get(), jxl().JxlThreadParallelRunner,
                                                   runner.get()) != JXL_DEC_SUCCESS)
            return false;
    }
    const bool alpha = info.alpha_bits > 0;
    const bool deep = info.bits_per_sample > 8;
    // Interleaved samples with no row alignment, so rows are packed back to back.
    const JxlPixelFormat format{alpha ? 4u : 3u, deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                                JXL_LITTLE_ENDIAN, 0};
    // libjxl spreads any depth over the whole range of the type it is asked for.
    const InterleavedLayout layout{alpha ? 4 : 3, deep ? 16 : 8, info.alpha_premultiplied != 0};
    const auto width = static_cast<std::size_t>(width_);
    // For example, 100 pixels of RGBA at 16 bits take 100 x 8 = 800 bytes.
    const std::size_t rowBytes = width * interleavedBytes(layout);
    if (!target.create(width_, height_, PixelLayout::Rgb24)) return false;
    std::vector<std::uint8_t> samples;
    try {
        // libjxl writes the whole frame into one buffer, so every row is held before conversion.
        resizeLargeBuffer(samples, rowBytes * static_cast<std::size_t>(height_));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (;;) {
        const JxlDecoderStatus status = jxl().JxlDecoderProcessInput(codec.get());
        if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            std::size_t size = 0;
            // The buffer's size must match libjxl's own computation exactly; any difference fails
            // the decode rather than risking a short write.
            if (jxl().JxlDecoderImageOutBufferSize(codec.get(), &format, &size) != JXL_DEC_SUCCESS ||
                size != samples.size() ||
                jxl().JxlDecoderSetImageOutBuffer(codec.get(), &format, samples.data(), size) !=
                    JXL_DEC_SUCCESS)
                return false;
        } else if (status == JXL_DEC_FULL_IMAGE) {
            // Later frames of an animation are never decoded.
            break;  // the first frame is the picture
        } else {
            // JXL_DEC_SUCCESS before any frame also lands here and fails.
            return false;
        }
    }
    // Each row is converted to RGB, with alpha blended over white.
    for (int r = 0; r < height_; ++r)
        putInterleavedRow(samples.data() + rowBytes * static_cast<std::size_t>(r), layout,
                          target.row(r), width);
    return true;
}

void JpegXlDecoder::finish()
{
    // Drops the basic info kept from start.
    session_.reset();
}

}  // namespace zendavo
