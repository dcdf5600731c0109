// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/webp_decoder.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

#include "formats/compressed_limits.h"
#include "formats/interleaved_rows.h"
#include "util/large_buffer.h"

namespace zendavo {

// Holds what start learns from the bitstream features. decode uses animated to choose its path,
// and the still path uses alpha to choose its output mode.
struct WebpDecoder::Session {
    bool alpha = false;
    bool animated = false;
};

namespace {

constexpr std::string_view kExifPrefix{"Exif\0\0", 6};

struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

struct AnimationDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

std::span<const std::uint8_t> chunk(WebPDemuxer* demux, const char* fourcc)
{
    WebPChunkIterator iterator{};
    // Index 1 asks for the first chunk with this fourcc; a missing chunk yields an empty span.
    if (!WebPDemuxGetChunk(demux, fourcc, 1, &iterator)) return {};
    const std::span<const std::uint8_t> bytes(iterator.chunk.bytes, iterator.chunk.size);
    WebPDemuxReleaseChunkIterator(&iterator);
    return bytes;
}

void gatherMetadata(std::span<const std::uint8_t> data, PictureMetadata& metadata)
{
    const WebPData whole{data.data(), data.size()};
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&whole));
    // A file the demuxer cannot parse still lets start succeed; it just gives no metadata.
    if (!demux) return;
    // The format flags say which chunks exist before any of them is looked up.
    const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    if (flags & EXIF_FLAG) {
        std::span<const std::uint8_t> exif = chunk(demux.get(), "EXIF");
        // Some writers keep the JPEG-style prefix in the chunk.
        if (exif.size() >= kExifPrefix.size() &&
            std::equal(kExifPrefix.begin(), kExifPrefix.end(), exif.begin()))
            exif = exif.subspan(kExifPrefix.size());
        // Copied before the demuxer is deleted at the end of this function.
        metadata.exif.assign(exif.begin(), exif.end());
    }
    if (flags & XMP_FLAG) {
        const std::span<const std::uint8_t> xmp = chunk(demux.get(), "XMP ");
        metadata.xmp.assign(xmp.begin(), xmp.end());
    }
    if (flags & ICCP_FLAG) {
        const std::span<const std::uint8_t> icc = chunk(demux.get(), "ICCP");
        metadata.icc.assign(icc.begin(), icc.end());
    }
}

// The first frame of an animation, composed on its canvas as a viewer shows it.
bool decodeFirstFrame(std::span<const std::uint8_t> data, int threads, Picture& target)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_RGBA;
    // Threads are asked for only when more than one is allowed.
    options.use_threads = threads > 1;
    const WebPData whole{data.data(), data.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimationDeleter> decoder(
        WebPAnimDecoderNew(&whole, &options));
    WebPAnimInfo info{};
    // The canvas must match the size start read from the features, since the target was created
    // with that size.
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) ||
        static_cast<int>(info.canvas_width) != target.width() ||
        static_cast<int>(info.canvas_height) != target.height())
        return false;
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    // The first GetNext call yields frame one composed on the canvas. The canvas belongs to the
    // decoder, so its rows are copied out before the decoder is deleted.
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas) return false;
    // Four bytes a pixel: a 300-wide canvas has 1200-byte rows.
    const std::size_t rowBytes = std::size_t{info.canvas_width} * 4;
    for (int r = 0; r < target.height(); ++r)
        putInterleavedRow(canvas + rowBytes * static_cast<std::size_t>(r), {4, 8, false},
                          target.row(r), info.canvas_width);
    return true;
}

bool decodeStill(std::span<const std::uint8_t> data, bool alpha, int threads, Picture& target)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    config.options.use_threads = threads > 1;
    const auto width = static_cast<std::size_t>(target.width());
    const auto height = static_cast<std::size_t>(target.height());
    std::vector<std::uint8_t> samples;
    config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    // With external memory, libwebp writes into the buffers given below instead of allocating its
    // own.
    config.output.is_external_memory = 1;
    if (alpha) {
        // With alpha, RGBA goes to a separate buffer first: 100 by 50 pixels need 20000 bytes. A
        // bad_alloc here reaches decode's catch.
        resizeLargeBuffer(samples, width * 4 * height);
        config.output.u.RGBA = {samples.data(), static_cast<int>(width * 4), samples.size()};
    } else {
        // Without alpha the pixels land straight in the picture.
        config.output.u.RGBA = {target.row(0), static_cast<int>(target.stride()),
                                target.stride() * height};
    }
    const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
    // Called before the status check, so it runs on success and failure alike. With external
    // memory it frees none of these buffers.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return false;
    // Only the alpha path still needs its rows moved into the picture.
    if (alpha)
        for (std::size_t r = 0; r < height; ++r)
            putInterleavedRow(samples.data() + r * width * 4, {4, 8, false},
                              target.row(static_cast<int>(r)), width);
    return true;
}

}  // namespace

// A thread count below 1 is raised to 1.
WebpDecoder::WebpDecoder(int threads) : threads_(std::max(1, threads)) {}
WebpDecoder::~WebpDecoder() = default;

bool WebpDecoder::start()
{
    WebPBitstreamFeatures features{};
    // Data under 12 bytes cannot even hold a RIFF header, so WebPGetFeatures is not called.
    if (data_.size() < 12 ||
        WebPGetFeatures(data_.data(), data_.size(), &features) != VP8_STATUS_OK ||
        !withinCompressedLimits(features.width, features.height, data_.size()))
        return false;
    // Created only after the size checks pass. decode dereferences it, so decode must follow a
    // successful start.
    session_ = std::make_unique<Session>();
    session_->alpha = features.has_alpha != 0;
    session_->animated = features.has_animation != 0;
    try {
        // Metadata failures other than running out of memory are silent; only bad_alloc fails
        // start.
        gatherMetadata(data_, metadata_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width_ = features.width;
    height_ = features.height;
    return true;
}

bool WebpDecoder::decode(Picture& target)
{
    if (!target.create(width_, height_, PixelLayout::Rgb24)) return false;
    // A bad_alloc from the buffers in either path becomes a false return.
    try {
        return session_->animated ? decodeFirstFrame(data_, threads_, target)
                                  : decodeStill(data_, session_->alpha, threads_, target);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void WebpDecoder::finish()
{
    // Drops the feature flags, so a later decode needs another start.
    session_.reset();
}

}  // namespace zendavo
