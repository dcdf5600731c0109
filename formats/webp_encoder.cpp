// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/webp_encoder.h"

#include <algorithm>
#include <memory>
#include <new>

#include <webp/encode.h>
#include <webp/mux.h>

namespace zendavo {
namespace {

// Lets a unique_ptr free the buffers libwebp puts into the picture on every return path. The
// WebPPicture itself lives on the stack, so only what it holds is released.
struct PictureDeleter {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};

struct MuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// Frees the output buffer the memory writer grows. encodeWebp copies the bytes out before this
// owner goes out of scope.
struct WriterDeleter {
    void operator()(WebPMemoryWriter* writer) const { WebPMemoryWriterClear(writer); }
};

// The picture's rows top first as red, green, blue, whatever the view's layout and stride.
std::vector<std::uint8_t> rgbRows(const PictureView& picture)
{
    // Rgb24 rows are copied unchanged; only Bgr24 pixels have their first and third bytes swapped.
    const bool bgr = picture.layout() == PixelLayout::Bgr24;
    // The rows are packed rowBytes apart with no filler, so rowBytes can serve as the import
    // stride. A negative-stride view, such as a .bmp, still comes out top row first because each
    // row is fetched through row(r).
    std::vector<std::uint8_t> rows(picture.rowBytes() * static_cast<std::size_t>(picture.height()));
    for (int r = 0; r < picture.height(); ++r) {
        const std::uint8_t* in = picture.row(r);
        std::uint8_t* out = rows.data() + picture.rowBytes() * static_cast<std::size_t>(r);
        if (!bgr) {
            std::copy_n(in, picture.rowBytes(), out);
            continue;
        }
        for (int x = 0; x < picture.width(); ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return rows;
}

bool addChunk(WebPMux* mux, const char* fourcc, const std::uint8_t* bytes, std::size_t size)
{
    // An empty chunk is skipped but still counts as success, so the chain in withMetadata goes on
    // to the next chunk.
    if (size == 0) return true;
    const WebPData data{bytes, size};
    return WebPMuxSetChunk(mux, fourcc, &data, 1) == WEBP_MUX_OK;
}

// The plain file again, with the metadata chunks (libwebpmux writes the VP8X header for them).
bool withMetadata(const WebPMemoryWriter& plain, const OutputMetadata& metadata,
                  std::vector<std::uint8_t>& encoded)
{
    const WebPData image{plain.mem, plain.size};
    // The final 1 makes the mux copy the plain file, so the writer's buffer is not borrowed by it.
    const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&image, 1));
    if (!mux) return false;
    const auto* xmp = reinterpret_cast<const std::uint8_t*>(metadata.xmp.data());
    if (!addChunk(mux.get(), "ICCP", metadata.icc.data(), metadata.icc.size()) ||
        !addChunk(mux.get(), "EXIF", metadata.exif.data(), metadata.exif.size()) ||
        !addChunk(mux.get(), "XMP ", xmp, metadata.xmp.size()))
        return false;
    // The assembled file belongs to the caller and needs WebPDataClear. That happens below on both
    // paths, including when copying it out runs out of memory.
    WebPData assembled{};
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) return false;
    bool stored = true;
    try {
        encoded.assign(assembled.bytes, assembled.bytes + assembled.size);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    WebPDataClear(&assembled);
    return stored;
}

}  // namespace

bool encodeWebp(const PictureView& picture, int quality, const OutputMetadata* metadata,
                std::vector<std::uint8_t>& encoded)
{
    // rgbRows only knows how to turn these two layouts into red, green, blue rows.
    if (picture.layout() != PixelLayout::Bgr24 && picture.layout() != PixelLayout::Rgb24)
        return false;
    if (picture.width() > WEBP_MAX_DIMENSION || picture.height() > WEBP_MAX_DIMENSION) return false;
    WebPConfig config;
    if (!WebPConfigInit(&config)) return false;
    // For example, 0 becomes 1 and 150 becomes 100.
    config.quality = static_cast<float>(std::clamp(quality, 1, 100));
    WebPPicture frame;
    if (!WebPPictureInit(&frame)) return false;
    // The deleter frees what libwebp allocated into frame, whether the import fails, the encode
    // fails or both succeed.
    const std::unique_ptr<WebPPicture, PictureDeleter> frameOwner(&frame);
    frame.width = picture.width();
    frame.height = picture.height();
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    const std::unique_ptr<WebPMemoryWriter, WriterDeleter> writerOwner(&writer);
    try {
        // The import converts the pixels into frame's own buffers, so rows may vanish at the end
        // of this try.
        const std::vector<std::uint8_t> rows = rgbRows(picture);
        if (!WebPPictureImportRGB(&frame, rows.data(), static_cast<int>(picture.rowBytes())))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // WebPMemoryWrite appends each piece of encoder output to the writer reached through
    // custom_ptr.
    frame.writer = WebPMemoryWrite;
    frame.custom_ptr = &writer;
    if (!WebPEncode(&config, &frame)) return false;
    // The file goes through libwebpmux only when at least one metadata chunk is non-empty;
    // otherwise the plain bitstream is copied as it is.
    const bool carries =
        metadata && (!metadata->exif.empty() || !metadata->xmp.empty() || !metadata->icc.empty());
    if (carries) return withMetadata(writer, *metadata, encoded);
    try {
        encoded.assign(writer.mem, writer.mem + writer.size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace zendavo
