// SPDX-License-Identifier: GPL-3.0-or-later
// Test pictures in every input format, made through libjpeg, libpng and libtiff or byte by
// byte, plus helpers to read back the converter's .bmp files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/convert_status.h"
#include "formats/image_converter.h"
#include "imaging/picture_metadata.h"
#include "imaging/bmp_buffer.h"
#include "imaging/picture.h"
#include "support/bmp_fixture.h"
#include "support/test_files.h"

namespace zendavo::testing {

// Test pictures are the decoders' own type with red, green, blue rows (PixelLayout::Rgb24).
// width x height from tightly packed rows of red, green, blue, top row first.
Picture rgbPicture(int width, int height, Bytes rgb);

// The pixel at column c, row r from the top of an Rgb24 picture.
Rgb rgbAt(const Picture& picture, int c, int r);

// Smooth colour ramps with some texture, distinct enough that a misplaced row shows.
Picture patternPicture(int width, int height);

// The pixels of a .bmp file, via the imaging layer's own reading.
Picture pictureOfBmp(const BmpBuffer& bmp);

// Little-endian value of `count` bytes at `at`; bounds-checked.
void setLe(Bytes& bytes, std::size_t at, std::uint32_t value, int count);


// Writes `bytes` as scratch/`name`, converts it to scratch/out.bmp and reads that back.
struct Converted {
    ConvertStatus status = ConvertStatus::Ok;
    BmpBuffer bmp;
};
Converted convertBytes(const ScratchFolder& scratch, std::span<const std::uint8_t> bytes,
                       const std::string& name = "picture");

// Converts like convertBytes and also hands back what the converter found.
struct ConvertedWithDetails {
    ConvertStatus status = ConvertStatus::Ok;
    BmpBuffer bmp;
    ConvertDetails details;
};
ConvertedWithDetails convertWithDetails(const ScratchFolder& scratch,
                                        std::span<const std::uint8_t> bytes,
                                        const std::string& name = "picture");

// --- JPEG ---
enum class JpegKind { Colour, Grey, Cmyk, Ycck };  // Ycck: CMYK samples stored as YCCK
// Blocks written into the file as APP markers (JFIF density through libjpeg's own fields).
struct JpegMarkers {
    Bytes exif;  // TIFF bytes; "Exif\0\0" is put in front
    std::string xmp;
    Bytes iptc;  // the whole APP13 payload
    Bytes icc;   // written with jpeg_write_icc_profile
    std::optional<Density> density;
};
Bytes jpegBytes(const Picture& picture, JpegKind kind = JpegKind::Colour, int quality = 90,
                bool progressive = false, const JpegMarkers& markers = {});
// A small CMYK output profile made with LittleCMS: ink on white paper, CMYK to Lab by a grid.
Bytes cmykProfile();
// Four samples a pixel as libjpeg delivers a CMYK file.
Bytes decodeJpegCmykReference(std::span<const std::uint8_t> jpeg);
// The pixels libjpeg itself gives at its default settings (colour or grey as RGB).
Picture decodeJpegReference(std::span<const std::uint8_t> jpeg);

// --- PNG ---
struct PngFixture {
    PngFixture(int w, int h, int type, int depth, Bytes pixelSamples)
        : width(w), height(h), colourType(type), bitDepth(depth), samples(std::move(pixelSamples))
    {
    }

    int width = 1;
    int height = 1;
    int colourType = 2;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    Bytes samples;  // one byte per sample (two, big-endian, at 16 bits), rows top first
    std::vector<Rgb> palette;
    Bytes transparency;                            // tRNS of a palette picture: alpha per entry
    std::optional<std::uint16_t> transparentGrey;  // tRNS of a grey picture
    std::optional<std::array<std::uint16_t, 3>> transparentRgb;  // tRNS of a colour picture
    std::optional<double> gamma;                   // gAMA
    bool srgb = false;                             // sRGB
    bool interlaced = false;                       // Adam7
    bool background = false;                       // a bKGD chunk of black (entry 0 for palettes)
    Bytes exif;                                    // eXIf
    Bytes icc;                                     // iCCP
    std::string xmp;                               // iTXt "XML:com.adobe.xmp"
    std::optional<Density> density;                // pHYs: unit 1 dpi (stored per metre), 0 ratio
};
Bytes pngBytes(const PngFixture& fixture);

// --- TIFF ---
struct TiffPage {
    int width = 1;
    int height = 1;
    int samplesPerPixel = 3;  // 4: the fourth is alpha; 1: grey, 2: grey and alpha
    Bytes samples;            // rows top first, as the picture is shown
    int rowsPerStrip = 2;
    bool storedBottomUp = false;  // rows stored bottom first, orientation tag 4
    bool tiled = false;           // 16 x 16 tiles instead of strips
    bool unassociatedAlpha = false;  // alpha not premultiplied into the colours
};
void writeTiff(const std::filesystem::path& path, const std::vector<TiffPage>& pages);

// --- PCX ---
struct PcxFixture {
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int bitsPerPixel = 8;
    int planes = 1;
    int bytesPerLine = 0;
    Bytes compressed;  // run-length data from offset 128
    Bytes palette;     // 768 bytes appended for 8-bit files, when not empty
};
Bytes pcxBytes(const PcxFixture& fixture);
// Run-length encoding of one line, runs of up to 63, literal bytes below 0xC0.
Bytes pcxEncodeLine(std::span<const std::uint8_t> line);

// --- Photo CD ---
// An image pac of `length` bytes, the signature at 0x800 when asked, and as much of the Base
// image as fits filled with one luma and one chroma pair.
Bytes photoCdBytes(std::size_t length, bool signature, std::uint8_t luma, std::uint8_t c1,
                   std::uint8_t c2);

// --- BMP files as other programs write them ---
struct BmpFileFixture {
    int width = 1;
    int height = 1;  // negative: top-down
    int bitCount = 24;
    bool coreHeader = false;
};
Bytes bmpFileBytes(const Picture& picture, const BmpFileFixture& fixture);

}  // namespace zendavo::testing
