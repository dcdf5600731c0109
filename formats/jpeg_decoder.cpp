// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/jpeg_decoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <lcms2.h>

#include "imaging/image_limits.h"
#include "formats/jpeg_error.h"
#include "util/large_buffer.h"

namespace zendavo {

// Holds every libjpeg object for one decode, so the codec, its error manager and the progress hook
// share one lifetime from start until finish drops the session.
struct JpegDecoder::Session {
    ~Session()
    {
        // Only set after jpeg_create_decompress has run, so a session whose header read failed
        // before creation is never destroyed through libjpeg.
        if (created) jpeg_destroy_decompress(&codec);
    }

    jpeg_decompress_struct codec{};
    JpegErrorManager errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
    // Warning count once the header is read; decode compares against it, so header warnings alone
    // never mark the data incomplete.
    long headerWarnings = 0;
};

namespace {

using Session = JpegDecoder::Session;

// Several rows per call: libjpeg hands back a whole row group at once when it can.
constexpr JDIMENSION kRowsPerCall = 16;
// APP1 carries Exif and XMP, APP2 the ICC profile chunks that jpeg_read_icc_profile reassembles,
// and APP13 the Photoshop IPTC block.
constexpr unsigned kApp1 = JPEG_APP0 + 1;
constexpr unsigned kApp2 = JPEG_APP0 + 2;
constexpr unsigned kApp13 = JPEG_APP0 + 13;
constexpr unsigned kMaxMarkerBytes = 0xFFFF;
constexpr char kExifPrefix[] = "Exif\0";  // with the string's own terminator: "Exif\0\0"
constexpr std::size_t kExifPrefixLength = 6;
constexpr char kXmpPrefix[] = "http://ns.adobe.com/xap/1.0/";  // followed by its terminator
constexpr char kPhotoshopPrefix[] = "Photoshop 3.0";
// A Huffman-coded block costs at least one bit in the first scan; arithmetic coding can do with
// much less, but not with nothing.
constexpr std::int64_t kBlocksPerHuffmanByte = 8;
constexpr std::int64_t kBlocksPerArithmeticByte = 128;
// Bytes of a whole-image coefficient buffer per 8x8 block.
constexpr std::int64_t kCoefficientBytesPerBlock = DCTSIZE2 * sizeof(JCOEF);

// Installed as libjpeg's progress monitor, so it runs during decoding. Past kMaxScans it leaves
// through the same longjmp as a fatal error, landing in whichever read function set the jump
// buffer last.
void limitScans(j_common_ptr codec)
{
    if (reinterpret_cast<j_decompress_ptr>(codec)->input_scan_number > JpegDecoder::kMaxScans)
        jumpOutOfJpeg(codec);
}

bool startsWithJpegMarker(std::span<const std::uint8_t> bytes)
{
    // Tests for the start-of-image marker before any libjpeg object is made.
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

bool startsWith(const jpeg_marker_struct& marker, const char* prefix, std::size_t length)
{
    return marker.data_length >= length && std::memcmp(marker.data, prefix, length) == 0;
}

// Only looks at what libjpeg has already read; never raises an error.
void gatherMarkers(const jpeg_decompress_struct& codec, PictureMetadata& metadata)
{
    // The empty() checks keep the first Exif, XMP and IPTC marker of each kind and ignore any
    // later ones.
    for (const jpeg_marker_struct* m = codec.marker_list; m; m = m->next) {
        const std::uint8_t* data = m->data;
        if (m->marker == kApp1 && metadata.exif.empty() &&
            startsWith(*m, kExifPrefix, kExifPrefixLength)) {
            // Exif is kept without its six-byte prefix.
            metadata.exif.assign(data + kExifPrefixLength, data + m->data_length);
        } else if (m->marker == kApp1 && metadata.xmp.empty() &&
                   startsWith(*m, kXmpPrefix, sizeof kXmpPrefix)) {
            // The XMP prefix is matched together with its terminator, so the kept text starts
            // right after the NUL.
            metadata.xmp.assign(reinterpret_cast<const char*>(data) + sizeof kXmpPrefix,
                                m->data_length - sizeof kXmpPrefix);
        } else if (m->marker == kApp13 && metadata.iptc.empty() &&
                   startsWith(*m, kPhotoshopPrefix, sizeof kPhotoshopPrefix)) {
            // IPTC keeps its "Photoshop 3.0" header; encodeJpeg writes such a payload back without
            // adding a second header.
            metadata.iptc.assign(data, data + m->data_length);
        }
    }
    // Density is taken only from a JFIF header; without one the field is left untouched.
    if (codec.saw_JFIF_marker)
        metadata.density = Density{codec.density_unit, codec.X_density, codec.Y_density};
    JpegCompression compression;
    // Table slots libjpeg has not filled stay unset, which the encoder's usableSourceTables treats
    // as unusable.
    for (std::size_t t = 0; t < compression.quantTables.size(); ++t)
        if (const JQUANT_TBL* table = codec.quant_tbl_ptrs[t]) {
            std::array<std::uint16_t, 64> values{};
            std::copy_n(table->quantval, values.size(), values.begin());
            compression.quantTables[t] = values;
        }
    // One entry per component with its sampling factors and table number; the encoder reuses them
    // only when there are exactly three.
    for (int c = 0; c < codec.num_components; ++c) {
        const jpeg_component_info& info = codec.comp_info[c];
        compression.components.push_back(
            {info.h_samp_factor, info.v_samp_factor, info.quant_tbl_no});
    }
    metadata.jpegCompression = std::move(compression);
}

std::int64_t componentBlocks(const jpeg_component_info& info)
{
    // Widened to 64 bits so a block count for a huge image cannot overflow.
    return static_cast<std::int64_t>(info.width_in_blocks) * info.height_in_blocks;
}

// The file must hold data for the first scan, and a whole-image coefficient buffer (progressive
// and multi-scan files) must stay within what one decode may hold. `unread` is what the file
// still holds beyond libjpeg's buffer.
bool hasDataToDecode(const jpeg_decompress_struct& codec, std::int64_t unread)
{
    // For a memory source bytes_in_buffer is everything left; for a stdio source `unread` adds
    // what is still in the file.
    const auto remaining = static_cast<std::int64_t>(codec.src->bytes_in_buffer) + unread;
    if (codec.progressive_mode && codec.Ss != 0) return false;  // no DC scan first: damaged
    // Example: a 1000x1000 baseline colour file at 4:2:0 has 125x125 luma blocks plus two 63x63
    // chroma blocks, 23563 in all, so with Huffman coding at least 2946 bytes must remain.
    std::int64_t scanBlocks = 0;
    for (int c = 0; c < codec.comps_in_scan; ++c)
        scanBlocks += componentBlocks(*codec.cur_comp_info[c]);
    const std::int64_t perByte =
        codec.arith_code ? kBlocksPerArithmeticByte : kBlocksPerHuffmanByte;
    if (remaining < 1 || scanBlocks > remaining * perByte) return false;
    std::int64_t coefficientBytes = 0;
    // Only progressive or multi-scan files keep every coefficient of the image at once; a
    // single-scan file streams and needs no such buffer.
    if (jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&codec))) {
        for (int c = 0; c < codec.num_components; ++c)
            coefficientBytes += componentBlocks(codec.comp_info[c]) * kCoefficientBytesPerBlock;
    }
    return coefficientBytes <= kMaxDecodeBytes;
}

// libjpeg leaves these functions by longjmp: no object with a destructor lives in them.
bool readHeader(Session& s, SourceBytes& source)
{
    // setjmp returns non-zero when error_exit or limitScans longjmps back, turning any libjpeg
    // failure into false.
    if (setjmp(s.errors.jump)) return false;
    jpeg_create_decompress(&s.codec);
    s.created = true;
    // Bounds what libjpeg's memory manager may allocate for this decode.
    s.codec.mem->max_memory_to_use = kMaxDecodeBytes;
    s.progress.progress_monitor = limitScans;
    s.codec.progress = &s.progress;
    // A file source without a usable FILE at its start cannot be read and is refused rather than
    // read from memory.
    std::FILE* const file = source.fileAtStart();
    if (file)
        jpeg_stdio_src(&s.codec, file);
    else if (!source.fromFile())
        jpeg_mem_src(&s.codec, source.memory().data(), source.memory().size());
    else
        return false;
    // Markers must be registered before jpeg_read_header, or libjpeg skips them and neither
    // gatherMarkers nor jpeg_read_icc_profile can see them.
    jpeg_save_markers(&s.codec, kApp1, kMaxMarkerBytes);
    jpeg_save_markers(&s.codec, kApp2, kMaxMarkerBytes);
    jpeg_save_markers(&s.codec, kApp13, kMaxMarkerBytes);
    if (jpeg_read_header(&s.codec, TRUE) != JPEG_HEADER_OK) return false;
    const int components = s.codec.num_components;
    const J_COLOR_SPACE space = s.codec.jpeg_color_space;
    // libjpeg turns YCCK into CMYK itself, so both arrive as four-sample CMYK rows.
    if (space == JCS_CMYK || space == JCS_YCCK)
        s.codec.out_color_space = JCS_CMYK;
    else if (components != 1 && components != 3)
        return false;
    // libjpeg's stdio source leaves the file right after what it has buffered.
    const std::int64_t at = file ? ::ftello(file) : 0;
    // When ftello fails, unread is taken as 0, so only libjpeg's buffer counts toward the data
    // check.
    const std::int64_t unread =
        file && at >= 0 ? static_cast<std::int64_t>(source.size()) - at : 0;
    return withinImageLimits(s.codec.image_width, s.codec.image_height) &&
           hasDataToDecode(s.codec, unread);
}

// On success libjpeg hands over a malloc'd profile that the caller frees.
bool readIcc(Session& s, JOCTET*& profile, unsigned& length)
{
    if (setjmp(s.errors.jump)) return false;
    return jpeg_read_icc_profile(&s.codec, &profile, &length) == TRUE;
}

bool startDecompress(Session& s)
{
    if (setjmp(s.errors.jump)) return false;
    return jpeg_start_decompress(&s.codec) == TRUE;
}

bool readRows(Session& s, Picture& image)
{
    if (setjmp(s.errors.jump)) return false;
    // Points libjpeg at up to kRowsPerCall target rows so it writes straight into the picture
    // without a copy.
    JSAMPROW rows[kRowsPerCall];
    while (s.codec.output_scanline < s.codec.output_height) {
        const JDIMENSION first = s.codec.output_scanline;
        const JDIMENSION count = std::min(kRowsPerCall, s.codec.output_height - first);
        for (JDIMENSION k = 0; k < count; ++k) rows[k] = image.row(static_cast<int>(first + k));
        // A call that returns no rows is treated as failure, which ends the loop.
        if (jpeg_read_scanlines(&s.codec, rows, count) == 0) return false;
    }
    return true;
}

// Samples as libjpeg delivers them, taken as Adobe-inverted CMYK (0 = full ink).
void invertedCmykToRgb(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels)
{
    for (std::size_t x = 0; x < pixels; ++x, in += 4, out += 3) {
        const unsigned k = in[3];
        // Each channel is scaled by K, rounded; for example C = 128 and K = 128 give (16384 + 127)
        // / 255 = 64.
        out[0] = static_cast<std::uint8_t>((in[0] * k + 127) / 255);
        out[1] = static_cast<std::uint8_t>((in[1] * k + 127) / 255);
        out[2] = static_cast<std::uint8_t>((in[2] * k + 127) / 255);
    }
}

bool readCmykRows(Session& s, Picture& image, std::uint8_t* cmyk, cmsHTRANSFORM transform)
{
    if (setjmp(s.errors.jump)) return false;
    const std::size_t width = s.codec.output_width;
    while (s.codec.output_scanline < s.codec.output_height) {
        const auto r = static_cast<int>(s.codec.output_scanline);
        JSAMPROW row = cmyk;
        // One row at a time into the caller's four-sample scratch row, then converted into the
        // target row.
        if (jpeg_read_scanlines(&s.codec, &row, 1) == 0) return false;
        // With no profile transform, the fixed inverted-CMYK formula is used instead.
        if (transform)
            cmsDoTransform(transform, cmyk, image.row(r), static_cast<cmsUInt32Number>(width));
        else
            invertedCmykToRgb(cmyk, image.row(r), width);
    }
    return true;
}

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// CMYK through its embedded profile to sRGB; nothing when there is no usable CMYK profile.
Transform cmykTransform(const std::vector<std::uint8_t>& icc, bool adobeInverted)
{
    // Returns null for no profile, one lcms cannot open, one that is not CMYK, or a transform lcms
    // fails to build; the caller then uses the fixed formula.
    if (icc.empty()) return nullptr;
    const Profile cmyk(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    if (!cmyk || cmsGetColorSpace(cmyk.get()) != cmsSigCmykData) return nullptr;
    const Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb) return nullptr;
    // The _REV input type matches Adobe files, where samples are stored inverted.
    return Transform(cmsCreateTransform(cmyk.get(), adobeInverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                                        srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL,
                                        cmsFLAGS_BLACKPOINTCOMPENSATION));
}

}  // namespace

// Defined here, where Session is complete, so unique_ptr can destroy it.
JpegDecoder::JpegDecoder() = default;
JpegDecoder::~JpegDecoder() = default;

bool JpegDecoder::start()
{
    std::array<std::uint8_t, 2> head{};
    if (source_.peek(head) != head.size() || !startsWithJpegMarker(head)) return false;
    session_ = std::make_unique<Session>();
    Session& s = *session_;
    // The error manager must be in place before jpeg_create_decompress inside readHeader, since
    // creation can already fail.
    s.codec.err = silentJpegErrors(s.errors);
    if (!readHeader(s, source_)) return false;
    gatherMarkers(s.codec, metadata_);
    JOCTET* profile = nullptr;
    unsigned profileLength = 0;
    // An unreadable ICC profile is ignored; the picture still opens, only without a profile.
    if (readIcc(s, profile, profileLength) && profile)
        metadata_.icc.assign(profile, profile + profileLength);
    std::free(profile);
    // Recorded after the ICC read, so its warnings also count as header warnings.
    s.headerWarnings = s.codec.err->num_warnings;
    width_ = static_cast<int>(s.codec.image_width);
    height_ = static_cast<int>(s.codec.image_height);
    return true;
}

bool JpegDecoder::decode(Picture& target)
{
    // Relies on start having succeeded and left a session.
    Session& s = *session_;
    const bool cmyk = s.codec.out_color_space == JCS_CMYK;
    Transform transform;
    if (cmyk) {
        try {
            // The transform is built before decompression starts because the ICC profile is
            // cleared right after.
            transform = cmykTransform(metadata_.icc, s.codec.saw_Adobe_marker);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The picture leaves here as RGB: a CMYK profile no longer describes it.
        metadata_.icc.clear();
    }
    if (!startDecompress(s) || s.codec.output_width < 1 || s.codec.output_height < 1) return false;
    const int components = s.codec.output_components;
    // Guards the row buffers: CMYK must give 4 samples, grey 1 and colour 3.
    if (components != (cmyk ? 4 : s.codec.num_components == 1 ? 1 : 3)) return false;
    if (!target.create(s.codec.output_width, s.codec.output_height, components == 1 ? 8 : 24))
        return false;
    bool ok = false;
    if (cmyk) {
        try {
            // The scratch row is made here because readCmykRows must hold no object with a
            // destructor across its setjmp.
            std::vector<std::uint8_t> row(4 * static_cast<std::size_t>(s.codec.output_width));
            ok = readCmykRows(s, target, row.data(), transform.get());
        } catch (const std::bad_alloc&) {
            return false;
        }
    } else {
        ok = readRows(s, target);
    }
    // Warnings while the data is decoded mean it ended early or was corrupt.
    if (ok && s.codec.err->num_warnings > s.headerWarnings)
        warning_ = DecodeWarning::IncompleteData;
    return ok;
}

void JpegDecoder::finish()
{
    // No jpeg_finish_decompress: it only checks the tail of the file; destroy frees everything.
    session_.reset();
}

}  // namespace zendavo
