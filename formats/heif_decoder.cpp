// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/heif_decoder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include <libheif/heif.h>

#include "formats/compressed_limits.h"
#include "formats/loaded_codecs.h"
#include "formats/interleaved_rows.h"

namespace zendavo {
namespace {

// Only reached once start has found the library loaded.
const HeifCalls& heif()
{
    return *heifCalls();
}

}  // namespace

// Owns the libheif context and the primary image handle for one opened file. finish destroys it,
// and so does close after a refused start, so the handle and context never outlive the decoder's
// source bytes.
struct HeifDecoder::Session {
    ~Session()
    {
        // The handle is released before the context it came from. Each is released only when set,
        // so a Session left part-built by a failed start never calls into libheif for the missing
        // part, and a non-null member exists only after start has found the library loaded.
        if (handle) heif().heif_image_handle_release(handle);
        if (context) heif().heif_context_free(context);
    }

    heif_context* context = nullptr;
    heif_image_handle* handle = nullptr;
};

namespace {

// The explicit length keeps the two NUL bytes in the view; a plain literal would end it at the
// first NUL.
constexpr std::string_view kExifPrefix{"Exif\0\0", 6};
// Pixels allowed beyond the larger displayed side when start tightens libheif's size limit.
constexpr int kCropMargin = 256;

bool succeeded(const heif_error& error)
{
    return error.code == heif_error_Ok;
}

std::vector<std::uint8_t> metadataBlock(heif_image_handle* handle, heif_item_id id)
{
    const std::size_t size = heif().heif_image_handle_get_metadata_size(handle, id);
    // A zero size, a size over kMaxMetadataBytes (16 MiB) or a failed fetch all give an empty
    // block, which callers treat as absent.
    if (size == 0 || size > HeifDecoder::kMaxMetadataBytes) return {};
    std::vector<std::uint8_t> block(size);
    if (!succeeded(heif().heif_image_handle_get_metadata(handle, id, block.data()))) return {};
    return block;
}

// The Exif item starts with a 4-byte big-endian count of bytes to skip before the TIFF header.
std::vector<std::uint8_t> exifOfItem(const std::vector<std::uint8_t>& item)
{
    if (item.size() < 4) return {};
    // Big-endian: the bytes 00 00 00 06 give a skip of 6.
    const std::uint32_t skip = (std::uint32_t{item[0]} << 24) | (std::uint32_t{item[1]} << 16) |
                               (std::uint32_t{item[2]} << 8) | item[3];
    // The check subtracts from item.size() rather than adding skip to 4, so no sum can wrap; the
    // size check above keeps item.size() - 4 from wrapping. A skip equal to item.size() - 4 yields
    // an empty block.
    if (skip > item.size() - 4) return {};
    auto begin = item.begin() + 4 + skip;
    // Some writers leave the JPEG-style prefix in front of the TIFF header.
    if (static_cast<std::size_t>(item.end() - begin) >= kExifPrefix.size() &&
        std::equal(kExifPrefix.begin(), kExifPrefix.end(), begin))
        begin += kExifPrefix.size();
    return {begin, item.end()};
}

// Keeps the first Exif block and the first XMP packet (a "mime" item typed application/rdf+xml)
// that yield bytes. The empty() checks skip later ones, but a block that came out empty lets a
// later one of its kind fill the slot.
void gatherMetadata(heif_image_handle* handle, PictureMetadata& metadata)
{
    const int count = heif().heif_image_handle_get_number_of_metadata_blocks(handle, nullptr);
    // A negative count is clamped to zero, giving no ids and skipping the listing call.
    std::vector<heif_item_id> ids(static_cast<std::size_t>(std::max(count, 0)));
    if (!ids.empty())
        heif().heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), count);
    for (const heif_item_id id : ids) {
        // libheif may return null for either string, so each is checked before strcmp.
        const char* type = heif().heif_image_handle_get_metadata_type(handle, id);
        const char* content = heif().heif_image_handle_get_metadata_content_type(handle, id);
        if (type && std::strcmp(type, "Exif") == 0 && metadata.exif.empty()) {
            metadata.exif = exifOfItem(metadataBlock(handle, id));
        } else if (type && std::strcmp(type, "mime") == 0 && content &&
                   std::strcmp(content, "application/rdf+xml") == 0 && metadata.xmp.empty()) {
            const std::vector<std::uint8_t> block = metadataBlock(handle, id);
            metadata.xmp.assign(block.begin(), block.end());
        }
    }
    // An nclx description names a colour space without a profile: none is carried.
    const heif_color_profile_type profile = heif().heif_image_handle_get_color_profile_type(handle);
    if (profile == heif_color_profile_type_prof || profile == heif_color_profile_type_rICC) {
        const std::size_t size = heif().heif_image_handle_get_raw_color_profile_size(handle);
        if (size > 0 && size <= HeifDecoder::kMaxMetadataBytes) {
            metadata.icc.resize(size);
            // A failed fetch clears the resized buffer so that no zero-filled profile is carried.
            if (!succeeded(heif().heif_image_handle_get_raw_color_profile(handle, metadata.icc.data())))
                metadata.icc.clear();
        }
    }
}

// These deleters let unique_ptr release libheif objects on every return path of decode.
struct ImageDeleter {
    void operator()(heif_image* image) const { heif().heif_image_release(image); }
};

struct OptionsDeleter {
    void operator()(heif_decoding_options* options) const { heif().heif_decoding_options_free(options); }
};

}  // namespace

// A thread count below 1 is raised to 1.
HeifDecoder::HeifDecoder(int threads) : threads_(std::max(1, threads)) {}
HeifDecoder::~HeifDecoder() = default;

bool HeifDecoder::start()
{
    // Every HEIF file starts with its 'ftyp' box: other files never load libheif.
    constexpr std::string_view kFileType{"ftyp"};
    // Twelve bytes cover the box size, "ftyp" at offset 4 and the major brand. Testing heifCalls()
    // last means the library is looked up only for files that pass the byte checks.
    if (data_.size() < 12 || data_.size() > static_cast<std::size_t>(INT_MAX) ||
        !std::equal(kFileType.begin(), kFileType.end(), data_.begin() + 4) || !heifCalls())
        return false;
    // Phones that name 'mif1' as the main brand get a "maybe": reading the file decides.
    const heif_filetype_result type = heif().heif_check_filetype(
        data_.data(), static_cast<int>(std::min<std::size_t>(data_.size(), 64)));
    if (type != heif_filetype_yes_supported && type != heif_filetype_maybe) return false;
    // The session exists before any libheif allocation, so whatever a failed step leaves behind is
    // released by finish.
    session_ = std::make_unique<Session>();
    Session& s = *session_;
    s.context = heif().heif_context_alloc();
    if (!s.context) return false;
    // The first limit is the general kMaxImageSide; it is tightened once the displayed size is
    // known.
    heif().heif_context_set_maximum_image_size_limit(s.context, static_cast<int>(kMaxImageSide));
    heif().heif_context_set_max_decoding_threads(s.context, threads_);
    // Without a copy, libheif reads data_ in place, so the bytes must stay put until finish.
    if (!succeeded(heif().heif_context_read_from_memory_without_copy(s.context, data_.data(), data_.size(),
                                                              nullptr)) ||
        !succeeded(heif().heif_context_get_primary_image_handle(s.context, &s.handle)))
        return false;
    // The size after its turning, which is the size libheif decodes to.
    const int width = heif().heif_image_handle_get_width(s.handle);
    const int height = heif().heif_image_handle_get_height(s.handle);
    if (!withinCompressedLimits(width, height, data_.size())) return false;
    // libheif checks this side again against what decoding meets (a grid's own size, the
    // stream's), which may claim more than the size shown above; a coded picture is cropped
    // by a little (CTU padding, clap), never by much.
    heif().heif_context_set_maximum_image_size_limit(s.context, std::max(width, height) + kCropMargin);
    try {
        // An allocation failure while copying metadata refuses the file instead of leaving start
        // by an exception.
        gatherMetadata(s.handle, metadata_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

// Runs only after a successful start, since DecoderShell::read calls it only when opened. libheif
// decodes to interleaved RGB or RGBA, in 16-bit little-endian samples when luma is deeper than 8
// bits. Each row is then converted into an Rgb24 target.
bool HeifDecoder::decode(Picture& target)
{
    Session& s = *session_;
    const bool alpha = heif().heif_image_handle_has_alpha_channel(s.handle) != 0;
    const int bits = heif().heif_image_handle_get_luma_bits_per_pixel(s.handle);
    // For example, a 10-bit HEIC asks for RRGGBB_LE (two bytes a sample), while an 8-bit one asks
    // for plain RGB.
    const bool deep = bits > 8;
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(
        heif().heif_decoding_options_alloc());
    if (!options) return false;
    heif_image* decoded = nullptr;
    if (!succeeded(
            heif().heif_decode_image(s.handle, &decoded, heif_colorspace_RGB, chroma, options.get())))
        return false;
    // The image is owned from here, so every later false return releases it.
    const std::unique_ptr<heif_image, ImageDeleter> image(decoded);
    const int width = heif().heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif().heif_image_get_height(decoded, heif_channel_interleaved);
    // For deep images the real range (such as 10) is read back, so the row conversion scales from
    // it rather than from 16.
    const int sampleBits =
        deep ? heif().heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved) : 8;
    int stride = 0;
    const std::uint8_t* plane =
        heif().heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const InterleavedLayout layout{alpha ? 4 : 3, sampleBits,
                                   heif().heif_image_handle_is_premultiplied_alpha(s.handle) != 0};
    // The decoded size must match what start reported, the bit range must lie between 1 and 16,
    // and the stride must be non-negative and cover a full row of interleavedBytes(layout) times
    // width.
    if (!plane || width != width_ || height != height_ || sampleBits < 1 || sampleBits > 16 ||
        stride < 0 || static_cast<std::size_t>(stride) < interleavedBytes(layout) * width)
        return false;
    if (!target.create(width, height, PixelLayout::Rgb24)) return false;
    for (int r = 0; r < height; ++r)
        putInterleavedRow(plane + static_cast<std::size_t>(r) * stride, layout, target.row(r),
                          static_cast<std::size_t>(width));
    return true;
}

void HeifDecoder::finish()
{
    // Also runs from close after a refused start; the Session destructor releases only what was
    // created.
    session_.reset();
}

}  // namespace zendavo
