// SPDX-License-Identifier: GPL-3.0-or-later
#include "format_fixtures.h"

#include <stdlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>

#include "util/file_io.h"
#include "formats/image_converter.h"

namespace zendavo::testing {
namespace fs = std::filesystem;

// Creates the picture through Picture::create with PixelLayout::Rgb24 and copies rgb straight into
// its pixels, so rgb must be exactly as long as the pixels() the new picture reports. If the sizes
// differ or create fails, it throws invalid_argument instead of returning a partly filled picture.
Picture rgbPicture(int width, int height, Bytes rgb)
{
    Picture p;
    if (!p.create(width, height, PixelLayout::Rgb24) || rgb.size() != p.pixels().size())
        throw std::invalid_argument("rgbPicture: size and samples disagree");
    std::copy(rgb.begin(), rgb.end(), p.mutablePixels().begin());
    return p;
}

// Reads through view().rowSpan(r), so any row stride the picture keeps is honoured. It then takes
// three bytes from 3 * c; column 5 reads bytes 15, 16 and 17 of that row.
Rgb rgbAt(const Picture& picture, int c, int r)
{
    const std::span<const std::uint8_t> pixel = picture.view().rowSpan(r).subspan(3 * static_cast<std::size_t>(c), 3);
    return {pixel[0], pixel[1], pixel[2]};
}

Picture patternPicture(int width, int height)
{
    // rgbPicture accepted a buffer of exactly 3 * width * height bytes, so pixels() is tightly
    // packed and the flat index below matches rowSpan.
    Picture p = rgbPicture(width, height, Bytes(3 * static_cast<std::size_t>(width) * height));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const std::size_t i = 3 * (static_cast<std::size_t>(r) * width + c);
            // Red ramps from 0 at the left to 255 at the right. With width 40, column 20 gives 255
            // * 20 / 39 = 130. std::max keeps a one-pixel-wide picture from dividing by zero.
            p.mutablePixels()[i] = static_cast<std::uint8_t>(255 * c / std::max(1, width - 1));
            p.mutablePixels()[i + 1] = static_cast<std::uint8_t>(255 * r / std::max(1, height - 1));
            // Blue adds texture that differs between neighbouring rows: at column 1, row 2 it is
            // (7 + 26) % 256 = 33.
            p.mutablePixels()[i + 2] = static_cast<std::uint8_t>((c * 7 + r * 13) % 256);
        }
    return p;
}

Picture pictureOfBmp(const BmpBuffer& bmp)
{
    // Takes the size from readBmpInfo and copies each pixel, as pixelAt reports it, into an Rgb24
    // picture, so a converted file can be compared with a source Picture.
    const BmpInfo info = readBmpInfo(bmp.bytes);
    Picture p = rgbPicture(info.width, info.height,
              Bytes(3 * static_cast<std::size_t>(info.width) * info.height));
    for (int r = 0; r < info.height; ++r)
        for (int c = 0; c < info.width; ++c) {
            const Rgb px = pixelAt(bmp, c, r);
            const std::size_t i = 3 * (static_cast<std::size_t>(r) * info.width + c);
            p.mutablePixels()[i] = px.r;
            p.mutablePixels()[i + 1] = px.g;
            p.mutablePixels()[i + 2] = px.b;
        }
    return p;
}

void setLe(Bytes& bytes, std::size_t at, std::uint32_t value, int count)
{
    // Writes the low byte first: value 0x1234 with count 2 at offset 4 gives bytes[4] = 0x34 and
    // bytes[5] = 0x12. Because bytes.at throws out_of_range rather than growing the buffer,
    // callers size the buffer before filling it.
    for (int k = 0; k < count; ++k) bytes.at(at + k) = static_cast<std::uint8_t>(value >> (8 * k));
}

Converted convertBytes(const ScratchFolder& scratch, std::span<const std::uint8_t> bytes,
                       const std::string& name)
{
    writeBytes(scratch / name, bytes);
    Converted result;
    result.status = convertToBmp(scratch / name, scratch / "out.bmp");
    // readFile runs whatever the status is, so a test checks status before trusting bmp. Every
    // call targets the same name, out.bmp.
    result.bmp.bytes = readFile(scratch / "out.bmp");
    return result;
}

ConvertedWithDetails convertWithDetails(const ScratchFolder& scratch,
                                        std::span<const std::uint8_t> bytes,
                                        const std::string& name)
{
    writeBytes(scratch / name, bytes);
    ConvertedWithDetails result;
    // Same steps as convertBytes, but through the convertToBmp overload that also fills the
    // ConvertDetails.
    result.status = convertToBmp(scratch / name, scratch / "out.bmp", result.details);
    result.bmp.bytes = readFile(scratch / "out.bmp");
    return result;
}

// --- JPEG ---

namespace {

// Called between jpeg_start_compress and the first scanline, the only point where libjpeg accepts
// extra markers. The blocks are written in a fixed order: Exif, XMP, IPTC, ICC.
void writeJpegMarkers(jpeg_compress_struct& codec, const JpegMarkers& markers)
{
    if (!markers.exif.empty()) {
        // Exif and XMP both travel as APP1 and are told apart by their leading identifier. Here
        // that is "Exif" and two zero bytes; for XMP it is the namespace string ending in one zero
        // byte.
        Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
        app1.insert(app1.end(), markers.exif.begin(), markers.exif.end());
        jpeg_write_marker(&codec, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    }
    if (!markers.xmp.empty()) {
        const std::string prefix = "http://ns.adobe.com/xap/1.0/";
        Bytes app1(prefix.begin(), prefix.end());
        app1.push_back(0);
        app1.insert(app1.end(), markers.xmp.begin(), markers.xmp.end());
        jpeg_write_marker(&codec, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    }
    if (!markers.iptc.empty())
        jpeg_write_marker(&codec, JPEG_APP0 + 13, markers.iptc.data(),
                          static_cast<unsigned>(markers.iptc.size()));
    // jpeg_write_icc_profile splits a long profile across several APP2 markers itself, so no size
    // check is needed here.
    if (!markers.icc.empty())
        jpeg_write_icc_profile(&codec, markers.icc.data(),
                               static_cast<unsigned>(markers.icc.size()));
}

}  // namespace

Bytes jpegBytes(const Picture& picture, JpegKind kind, int quality, bool progressive,
                const JpegMarkers& markers)
{
    // The output goes to a malloc'd buffer from jpeg_mem_dest. outSize is final only after
    // jpeg_finish_compress, which is why the copy into bytes comes after it and std::free comes
    // last.
    jpeg_compress_struct codec{};
    jpeg_error_mgr errors{};
    codec.err = jpeg_std_error(&errors);
    jpeg_create_compress(&codec);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&codec, &out, &outSize);
    codec.image_width = static_cast<JDIMENSION>(picture.width());
    codec.image_height = static_cast<JDIMENSION>(picture.height());
    // Cmyk and Ycck both take four CMYK input samples. Ycck differs only in the
    // jpeg_set_colorspace call below, which stores the file as YCCK.
    codec.input_components = kind == JpegKind::Colour ? 3 : kind == JpegKind::Grey ? 1 : 4;
    codec.in_color_space = kind == JpegKind::Colour ? JCS_RGB
                           : kind == JpegKind::Grey ? JCS_GRAYSCALE
                                                    : JCS_CMYK;
    // jpeg_set_defaults reads in_color_space and resets colour space, quality and scan script. It
    // must therefore come after the input fields and before the calls that change those settings.
    jpeg_set_defaults(&codec);
    if (kind == JpegKind::Ycck) jpeg_set_colorspace(&codec, JCS_YCCK);
    jpeg_set_quality(&codec, quality, TRUE);
    if (progressive) jpeg_simple_progression(&codec);
    if (markers.density) {
        codec.write_JFIF_header = TRUE;
        codec.density_unit = markers.density->unit;
        codec.X_density = markers.density->x;
        codec.Y_density = markers.density->y;
    }
    jpeg_start_compress(&codec, TRUE);
    writeJpegMarkers(codec, markers);
    // Sized for four bytes a pixel, the widest kind, so one buffer serves all three layouts. Grey
    // keeps only the red sample. CMYK turns red, green and blue into the first three inks with 255
    // as the fourth: pixel (10, 20, 30) becomes 10, 20, 30, 255.
    Bytes row(4 * static_cast<std::size_t>(picture.width()));
    // next_scanline advances by one with each jpeg_write_scanlines call, so the loop ends after
    // image_height rows.
    while (codec.next_scanline < codec.image_height) {
        const int r = static_cast<int>(codec.next_scanline);
        for (int c = 0; c < picture.width(); ++c) {
            const Rgb p = rgbAt(picture, c, r);
            if (kind == JpegKind::Colour) {
                row[3 * c] = p.r, row[3 * c + 1] = p.g, row[3 * c + 2] = p.b;
            } else if (kind == JpegKind::Grey) {
                row[c] = p.r;
            } else {
                row[4 * c] = p.r, row[4 * c + 1] = p.g, row[4 * c + 2] = p.b, row[4 * c + 3] = 255;
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&codec, &pointer, 1);
    }
    jpeg_finish_compress(&codec);
    Bytes bytes(out, out + outSize);
    jpeg_destroy_compress(&codec);
    std::free(out);
    return bytes;
}

namespace {

// libjpeg decoding `jpeg` a row at a time, into `space` (JCS_UNKNOWN: the one libjpeg picks).
class ReferenceJpegReader {
public:
    // Reads the header and starts decompression at once, so width, height and components are final
    // on return. A requested colour space must be set between jpeg_read_header and
    // jpeg_start_decompress. With libjpeg's standard error manager, a corrupt stream ends the
    // process instead of throwing.
    explicit ReferenceJpegReader(std::span<const std::uint8_t> jpeg, J_COLOR_SPACE space = JCS_UNKNOWN)
    {
        codec_.err = jpeg_std_error(&errors_);
        jpeg_create_decompress(&codec_);
        jpeg_mem_src(&codec_, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&codec_, TRUE);
        if (space != JCS_UNKNOWN) codec_.out_color_space = space;
        jpeg_start_decompress(&codec_);
        row_.resize(static_cast<std::size_t>(codec_.output_width) * codec_.output_components);
    }
    ~ReferenceJpegReader() { jpeg_destroy_decompress(&codec_); }
    // Copies are deleted because codec_.err points at this object's own errors_; a copy would keep
    // pointing at the original's manager.
    ReferenceJpegReader(const ReferenceJpegReader&) = delete;
    ReferenceJpegReader& operator=(const ReferenceJpegReader&) = delete;

    int width() const { return static_cast<int>(codec_.output_width); }
    int height() const { return static_cast<int>(codec_.output_height); }
    int components() const { return codec_.output_components; }

    // The next row's samples; nullptr once every row has been read.
    const Bytes* nextRow()
    {
        // After the last row it finishes decompression and returns nullptr. Each earlier call
        // returns the same row_ buffer, which the next call overwrites.
        if (codec_.output_scanline >= codec_.output_height) {
            jpeg_finish_decompress(&codec_);
            return nullptr;
        }
        JSAMPROW pointer = row_.data();
        jpeg_read_scanlines(&codec_, &pointer, 1);
        return &row_;
    }

private:
    jpeg_decompress_struct codec_{};
    jpeg_error_mgr errors_{};
    Bytes row_;
};

}  // namespace

Picture decodeJpegReference(std::span<const std::uint8_t> jpeg)
{
    ReferenceJpegReader reader(jpeg);
    Picture p = rgbPicture(reader.width(), reader.height(),
                           Bytes(3 * static_cast<std::size_t>(reader.width()) * reader.height()));
    // A one-component file has its grey sample spread over all three channels: sample 77 becomes
    // (77, 77, 77). Otherwise the three samples libjpeg delivers are copied in order.
    const bool grey = reader.components() == 1;
    // The row pointer is declared in the condition, so the loop stops at the nullptr nextRow gives
    // after the last row. r counts the rows read.
    for (std::size_t r = 0; const Bytes* row = reader.nextRow(); ++r)
        for (int c = 0; c < p.width(); ++c)
            for (int k = 0; k < 3; ++k) p.mutablePixels()[3 * (r * p.width() + c) + k] = grey ? (*row)[c] : (*row)[3 * c + k];
    return p;
}

namespace {

// Grid point: CMYK ink amounts (0 none) to Lab, through naive ink-on-paper RGB and sRGB.
cmsInt32Number sampleInk(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    // Grid inputs span 0..65535 and become ink amounts from 0 to 1. Paper colour is (1 - ink) * (1
    // - k): pure cyan gives RGB (0, 1, 1), and full black ink gives (0, 0, 0) whatever the other
    // inks are.
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    const double rgb[3] = {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
    cmsCIELab lab{};
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    // Returning TRUE tells LittleCMS to go on sampling the next grid point.
    return TRUE;
}

}  // namespace

Bytes cmykProfile()
{
    // The sRGB-to-Lab transform exists only to feed sampleInk through its cargo pointer. It has to
    // stay alive until cmsStageSampleCLut16bit returns, which is why it is deleted near the end.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, labProfile, TYPE_Lab_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* toPcs = cmsPipelineAlloc(nullptr, 4, 3);
    // Nine points per ink over four inks make 9^4 = 6561 grid nodes, each filled by one sampleInk
    // call.
    cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(grid, sampleInk, toLab, 0);
    // Identity curves around the grid: the form a v4 AToB table is saved in.
    cmsPipelineInsertStage(toPcs, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    // Stages inserted into the pipeline belong to it, so only toPcs is freed below, never the
    // stages themselves.
    cmsPipelineInsertStage(toPcs, cmsAT_END, grid);
    cmsPipelineInsertStage(toPcs, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, toPcs);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsUInt32Number size = 0;
    // The first call, with no buffer, only reports the size; the second fills bytes. A failed save
    // leaves size 0, and the empty result is turned into the exception below.
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsPipelineFree(toPcs);
    cmsCloseProfile(profile);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(labProfile);
    cmsCloseProfile(srgb);
    if (bytes.empty()) throw std::runtime_error("cmyk profile failed");
    return bytes;
}

Bytes decodeJpegCmykReference(std::span<const std::uint8_t> jpeg)
{
    // Forcing JCS_CMYK makes libjpeg turn YCCK files back into CMYK. The result is one flat buffer
    // of four samples a pixel, rows top first, with no RGB conversion.
    ReferenceJpegReader reader(jpeg, JCS_CMYK);
    Bytes samples;
    samples.reserve(4 * static_cast<std::size_t>(reader.width()) * reader.height());
    while (const Bytes* row = reader.nextRow()) samples.insert(samples.end(), row->begin(), row->end());
    return samples;
}

// --- PNG ---
namespace {

void appendPng(png_structp png, png_bytep data, png_size_t count)
{
    // The io pointer is the Bytes that writePng passed to png_set_write_fn, so every chunk libpng
    // emits is appended in order. The flush callback has nothing to do for memory.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

void flushPng(png_structp) {}

int channels(int colourType)
{
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        // A palette picture, PNG_COLOR_TYPE_PALETTE, also lands here: it holds one index sample a
        // pixel.
        default: return 1;
    }
}

bool writePng(png_structp png, png_infop info, const PngFixture& fixture, png_bytep* rows,
              Bytes& out)
{
    // libpng's default error handler longjmps back here, and the function then returns false.
    // Keeping setjmp in its own function lets pngBytes still run png_destroy_write_struct
    // afterwards.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, appendPng, flushPng);
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colourType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color plte[256];
    for (std::size_t k = 0; k < fixture.palette.size(); ++k)
        plte[k] = {fixture.palette[k].r, fixture.palette[k].g, fixture.palette[k].b};
    if (!fixture.palette.empty())
        png_set_PLTE(png, info, plte, static_cast<int>(fixture.palette.size()));
    // One png_color_16 carries either the grey or the RGB transparent colour. A non-empty
    // per-entry palette alpha list takes precedence over both.
    png_color_16 grey{};
    if (fixture.transparentGrey) grey.gray = *fixture.transparentGrey;
    if (fixture.transparentRgb) {
        grey.red = (*fixture.transparentRgb)[0];
        grey.green = (*fixture.transparentRgb)[1];
        grey.blue = (*fixture.transparentRgb)[2];
    }
    if (!fixture.transparency.empty())
        png_set_tRNS(png, info, fixture.transparency.data(),
                     static_cast<int>(fixture.transparency.size()), nullptr);
    else if (fixture.transparentGrey || fixture.transparentRgb)
        png_set_tRNS(png, info, nullptr, 0, &grey);
    if (!fixture.exif.empty())
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(fixture.exif.size()),
                       const_cast<png_bytep>(fixture.exif.data()));
    if (!fixture.icc.empty())
        png_set_iCCP(png, info, "icc", PNG_COMPRESSION_TYPE_BASE, fixture.icc.data(),
                     static_cast<png_uint_32>(fixture.icc.size()));
    png_text xmp{};
    if (!fixture.xmp.empty()) {
        xmp.compression = PNG_ITXT_COMPRESSION_NONE;
        xmp.key = const_cast<png_charp>("XML:com.adobe.xmp");
        xmp.text = const_cast<png_charp>(fixture.xmp.c_str());
        xmp.itxt_length = fixture.xmp.size();
        png_set_text(png, info, &xmp, 1);
    }
    if (fixture.density) {
        const bool dpi = fixture.density->unit == 1;
        // Unit 1 means dots per inch, stored as per metre and rounded: 72 becomes 72 / 0.0254 +
        // 0.5 = 2835.1, giving 2835. Any other unit stores the values unchanged with an unknown
        // unit, as an aspect ratio.
        const auto perMetre = [dpi](std::uint16_t v) {
            return static_cast<png_uint_32>(dpi ? v / 0.0254 + 0.5 : v);
        };
        png_set_pHYs(png, info, perMetre(fixture.density->x), perMetre(fixture.density->y),
                     dpi ? PNG_RESOLUTION_METER : PNG_RESOLUTION_UNKNOWN);
    }
    if (fixture.gamma) png_set_gAMA(png, info, *fixture.gamma);
    if (fixture.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // A zeroed colour is black for grey and RGB pictures, and entry 0 for palettes.
    png_color_16 black{};
    if (fixture.background) png_set_bKGD(png, info, &black);
    png_write_info(png, info);
    // Must follow png_write_info. Below 8 bits the fixture gives one sample a byte, and packing
    // squeezes them: eight 1-bit samples become one byte.
    if (fixture.bitDepth < 8) png_set_packing(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

Bytes pngBytes(const PngFixture& fixture)
{
    Bytes samples = fixture.samples;
    // Samples a row are width times channels, doubled at 16 bits. A 3 x 2 RGB picture at 16 bits
    // needs 3 * 3 * 2 = 18 bytes a row, 36 in all. Depths below 8 still count one byte a sample.
    const std::size_t rowBytes = static_cast<std::size_t>(fixture.width) *
                                 channels(fixture.colourType) * (fixture.bitDepth == 16 ? 2 : 1);
    if (samples.size() != rowBytes * fixture.height)
        throw std::runtime_error("png fixture: wrong sample count");
    // The samples are copied into a local buffer because libpng wants non-const row pointers.
    std::vector<png_bytep> rows(fixture.height);
    for (int r = 0; r < fixture.height; ++r) rows[r] = samples.data() + r * rowBytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    const bool ok = writePng(png, info, fixture, rows.data(), out);
    png_destroy_write_struct(&png, &info);
    if (!ok) throw std::runtime_error("png fixture failed");
    return out;
}

// --- TIFF ---

void writeTiff(const fs::path& path, const std::vector<TiffPage>& pages)
{
    // Every page is written as 8 bits a sample, contiguous and LZW-compressed. TIFFWriteDirectory
    // ends each page and starts the next, so there is one directory per entry in pages.
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) throw std::runtime_error("cannot create tiff fixture");
    for (const TiffPage& page : pages) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.height));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.samplesPerPixel);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                     page.samplesPerPixel <= 2 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        if (page.tiled) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
        } else {
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.rowsPerStrip);
        }
        if (page.storedBottomUp) TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT);
        // Two or four samples declare one extra sample as alpha, either associated or unassociated
        // as the page asks.
        if (page.samplesPerPixel == 2 || page.samplesPerPixel == 4) {
            const std::uint16_t extra =
                page.unassociatedAlpha ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_ASSOCALPHA;
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        if (pages.size() > 1) TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        const std::size_t rowBytes = static_cast<std::size_t>(page.width) * page.samplesPerPixel;
        // Maps a stored row to its place in samples, which is in shown order. With bottom-up
        // storage and height 5, stored row 0 reads shown row 4. Strips and tiles both go through
        // this map, so the orientation tag matches the data.
        auto shownRow = [&](int stored) {
            const int r = page.storedBottomUp ? page.height - 1 - stored : stored;
            return page.samples.data() + r * rowBytes;
        };
        if (page.tiled) {
            // Each tile is zeroed first so edge tiles are padded. At width 20, the tile at tx 16
            // holds 4 real columns and 12 zero ones.
            Bytes tile(16 * 16 * page.samplesPerPixel);
            for (int ty = 0; ty < page.height; ty += 16)
                for (int tx = 0; tx < page.width; tx += 16) {
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int y = 0; y < 16 && ty + y < page.height; ++y)
                        for (int x = 0; x < 16 && tx + x < page.width; ++x)
                            std::copy_n(shownRow(ty + y) + (tx + x) * page.samplesPerPixel,
                                        page.samplesPerPixel,
                                        tile.begin() + (y * 16 + x) * page.samplesPerPixel);
                    TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(tx),
                                  static_cast<std::uint32_t>(ty), 0, 0);
                }
        } else {
            Bytes row(rowBytes);
            // Rows are written in increasing order, as libtiff needs for compressed scanline
            // output.
            for (int r = 0; r < page.height; ++r) {
                std::copy_n(shownRow(r), rowBytes, row.begin());
                TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(r), 0);
            }
        }
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

// --- PCX ---

Bytes pcxBytes(const PcxFixture& fixture)
{
    // A 128-byte zero header with only some fields set. The window corners and bytes per line are
    // 16-bit little-endian, and the plane count sits at offset 65.
    Bytes bytes(128, 0);
    bytes[0] = 0x0A;
    bytes[1] = 5;
    bytes[2] = 1;
    bytes[3] = static_cast<std::uint8_t>(fixture.bitsPerPixel);
    setLe(bytes, 4, static_cast<std::uint32_t>(fixture.xMin), 2);
    setLe(bytes, 6, static_cast<std::uint32_t>(fixture.yMin), 2);
    setLe(bytes, 8, static_cast<std::uint32_t>(fixture.xMax), 2);
    setLe(bytes, 10, static_cast<std::uint32_t>(fixture.yMax), 2);
    bytes[65] = static_cast<std::uint8_t>(fixture.planes);
    setLe(bytes, 66, static_cast<std::uint32_t>(fixture.bytesPerLine), 2);
    // The run-length data follows the header unchanged. A non-empty palette comes after it, behind
    // a 0x0C byte; its length is not checked.
    for (std::uint8_t b : fixture.compressed) bytes.push_back(b);
    if (!fixture.palette.empty()) {
        bytes.push_back(0x0C);
        for (std::uint8_t b : fixture.palette) bytes.push_back(b);
    }
    return bytes;
}

// Counts equal bytes up to 63, the most that fits in the count byte's low six bits. A run longer
// than one, or a single byte of 0xC0 or more, is written as 0xC0 | run followed by the value;
// other bytes go as they are. For {7, 7, 7, 0xC5, 1} the output is 0xC3 7 0xC1 0xC5 1.
Bytes pcxEncodeLine(std::span<const std::uint8_t> line)
{
    Bytes out;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
        if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        out.push_back(line[i]);
        i += run;
    }
    return out;
}

// --- Photo CD ---

Bytes photoCdBytes(std::size_t length, bool signature, std::uint8_t luma, std::uint8_t c1,
                   std::uint8_t c2)
{
    Bytes bytes(length, 0);
    // The seven signature bytes are written only when the buffer reaches past them.
    if (signature && length >= 2048 + 7) std::memcpy(bytes.data() + 2048, "PCD_IPI", 7);
    for (std::size_t g = 0; g < 256; ++g) {
        // There are 256 groups of 2304 bytes from offset 196608; group 1 starts at 198912. In each
        // group the first 1536 bytes take luma, the next 384 take c1 and the last 384 take c2.
        // Writes stop at length, so a short buffer holds only part of this fill.
        const std::size_t at = 196608 + g * 2304;
        for (std::size_t k = 0; k < 2304 && at + k < length; ++k)
            bytes[at + k] = k < 1536 ? luma : k < 1920 ? c1 : c2;
    }
    return bytes;
}

// --- BMP ---

Bytes bmpFileBytes(const Picture& picture, const BmpFileFixture& fixture)
{
    const int height = std::abs(fixture.height);
    // Rows are padded to a multiple of four bytes. Width 40 at 24 bits gives (960 + 31) / 32 * 4 =
    // 120; width 3 at 8 bits gives 4.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(fixture.width) * fixture.bitCount + 31) / 32 * 4;
    // Only 8-bit files reserve a 1024-byte palette, and it stays all zeros.
    const std::size_t paletteBytes = fixture.bitCount == 8 ? 1024 : 0;
    const std::size_t headerBytes = 14 + (fixture.coreHeader ? 12 : 40) + paletteBytes;
    Bytes bytes(headerBytes + rowBytes * height, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    setLe(bytes, 2, static_cast<std::uint32_t>(bytes.size()), 4);
    setLe(bytes, 10, static_cast<std::uint32_t>(headerBytes), 4);
    // The core header stores 16-bit width and height and always the absolute height. The 40-byte
    // header keeps the signed height, so a negative value marks the rows as top-down.
    if (fixture.coreHeader) {
        setLe(bytes, 14, 12, 4);
        setLe(bytes, 18, static_cast<std::uint32_t>(fixture.width), 2);
        setLe(bytes, 20, static_cast<std::uint32_t>(height), 2);
        setLe(bytes, 22, 1, 2);
        setLe(bytes, 24, static_cast<std::uint32_t>(fixture.bitCount), 2);
    } else {
        setLe(bytes, 14, 40, 4);
        setLe(bytes, 18, static_cast<std::uint32_t>(fixture.width), 4);
        setLe(bytes, 22, static_cast<std::uint32_t>(fixture.height), 4);
        setLe(bytes, 26, 1, 2);
        setLe(bytes, 28, static_cast<std::uint32_t>(fixture.bitCount), 2);
    }
    const bool topDown = fixture.height < 0;
    for (int k = 0; k < height; ++k) {
        // Bottom-up files store the last picture row first: with height 3, stored row 0 holds
        // picture row 2.
        const int r = topDown ? k : height - 1 - k;
        std::uint8_t* out = bytes.data() + headerBytes + k * rowBytes;
        // Where the fixture is larger than the picture, the extra bytes stay zero. For 8 bits the
        // red sample serves as the palette index. Bit counts other than 8, 24 and 32 leave every
        // pixel byte zero.
        for (int c = 0; c < fixture.width && c < picture.width() && r < picture.height(); ++c) {
            const Rgb p = rgbAt(picture, c, r);
            if (fixture.bitCount == 24) {
                out[3 * c] = p.b, out[3 * c + 1] = p.g, out[3 * c + 2] = p.r;
            } else if (fixture.bitCount == 32) {
                out[4 * c] = p.b, out[4 * c + 1] = p.g, out[4 * c + 2] = p.r, out[4 * c + 3] = 255;
            } else if (fixture.bitCount == 8) {
                out[c] = p.r;
            }
        }
    }
    return bytes;
}

}  // namespace zendavo::testing
