// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_manual.h"

#include "formats/jpeg_encoder.h"
#include "imaging/slot_count.h"
#include "imaging/watermark_settings.h"
#include "util/messages.h"

#ifndef ZENDAVO_VERSION
// Without a version from the build, versionText prints "zendavo-cli unknown".
#define ZENDAVO_VERSION "unknown"
#endif

namespace zendavo {

// Builds the --help text from six pieces appended in order: usage, options, large runs, photos,
// exit status, examples. Each piece goes through tr() on its own. Only the options piece is also
// used as a format string, so only it would need a literal percent sign doubled.
std::string manualText()
{
    // One message per section, so that a translator sees each section whole.
    std::string text = tr(
        "Usage: zendavo-cli --slot N=PICTURE [--slot N=PICTURE ...] [OPTION...] IMAGE_OR_FOLDER...\n"
        "\n"
        "Stamps watermark pictures onto photos. For every slot N given, a watermarked copy of\n"
        "every photo is written into a folder named 水印N. The watermark is multiplied into the\n"
        "photo, so dark parts darken it and pure white parts leave it unchanged (white is keyed\n"
        "out): use a dark logo on a white or transparent background.\n"
        "\n");
    // The numbers of the defaults come from where the program takes them.
    const WatermarkSettings defaults;
    // The six %d placeholders are filled in this order: the slot count for --slot, marginX,
    // marginY, the JPEG quality twice, and the slot count again for --recursive, so a translation
    // must keep six %d in the same order. The margins come from a default-built WatermarkSettings,
    // so they follow that struct. The position 9 and opacity 100 defaults are plain words in the
    // text, so changing those defaults also means editing this text.
    text += formatText(tr(
        "Options:\n"
        "  --slot N=PICTURE    Use PICTURE as the watermark of slot N (1 to %d); outputs go\n"
        "                      into 水印N. Give it once per slot; at least one is needed.\n"
        "  --position N        Where the watermark goes: 1 top left, 2 top centre, 3 top\n"
        "                      right, 4 middle left, 5 centre, 6 middle right, 7 bottom left,\n"
        "                      8 bottom centre, 9 bottom right (the default).\n"
        "  --margin-x PIXELS   Distance from the left or right edge, 0 to 1000 (default %d).\n"
        "  --margin-y PIXELS   Distance from the top or bottom edge, 0 to 1000 (default %d).\n"
        "  --opacity P         Strength of the watermark in percent, 1 to 100 (default 100,\n"
        "                      full strength).\n"
        "  --scale P           Resize the watermark to P percent of each photo's width (1 to\n"
        "                      100), keeping its proportions; without it the picture keeps\n"
        "                      its own size.\n"
        "  --format F          Output format: jpeg (the default; jpg is taken too), png, bmp\n"
        "                      or webp. The format's extension is added to a name that does\n"
        "                      not already have it.\n"
        "  --quality Q         JPEG and WebP quality from 1 to 100 (default %d), or 'source'\n"
        "                      to keep the compression of each JPEG photo (others get %d).\n"
        "  --recursive, -r     Also take the photos in the sub-folders of folder arguments;\n"
        "                      the outputs keep their sub-folder paths. Folders named 水印1\n"
        "                      to 水印%d are never entered.\n"
        "  --output-dir DIR    Put the 水印N folders into DIR. Without it they go into the\n"
        "                      first argument when that is a folder, else beside the first\n"
        "                      photo.\n"
        "  --jobs N            Photos processed at the same time (default: the number of\n"
        "                      cores); the outputs are the same whatever N is.\n"
        "  --quiet, -q         No summary line and no count of skipped files.\n"
        "  --verbose, -v       Name every skipped file.\n"
        "  --help              Show this manual.\n"
        "  --version           Show the version.\n"
        "\n"),
        kSlotCount, defaults.marginX, defaults.marginY, kDefaultJpegQuality, kDefaultJpegQuality, kSlotCount);
    text += tr(
        "Large runs:\n"
        "  --files-from FILE   Also take the photos and folders listed in FILE, one path a\n"
        "                      line (- reads standard input); blank lines are ignored and\n"
        "                      relative paths start from the current folder.\n"
        "  --null, -0          The list is separated by NUL bytes (find -print0).\n"
        "  --skip-existing     Leave an output that is newer than both its photo and its\n"
        "                      watermark picture (such photos are not even opened); a run\n"
        "                      stopped half way then finishes the rest. After changing\n"
        "                      --position, margins or other settings run once without it.\n"
        "  --shard K/N         Do only share K of N (1 <= K <= N). A photo's share depends\n"
        "                      only on its output name, so N runs with K = 1 to N into the\n"
        "                      same --output-dir, on one machine or many, write exactly the\n"
        "                      files one run writes.\n"
        "  --report FILE       Write a JSON Lines report to FILE (- for standard output, which\n"
        "                      then carries nothing else): one object per photo and slot\n"
        "                      with source, slot, output, status (written, skipped or\n"
        "                      failed), reason, warnings and ms, then a summary object.\n"
        "                      Bytes of file names that are not UTF-8 are written as\n"
        "                      \\udcXX escapes (Python: os.fsencode(json.loads(...))).\n"
        "\n");
    // This piece is not passed through formatText, so its quote marks and the " (2)" example are
    // printed as written.
    text += tr(
        "Photos:\n"
        "  Files named on the command line are read whatever their names. From a folder the\n"
        "  files whose names end in jpg, JPG, png or PNG, or in .heic, .heif, .hif, .avif,\n"
        "  .webp or .jxl (any case) are taken; other files are counted as skipped. Pictures\n"
        "  are read by their content: JPEG (also CMYK), PNG (also 16-bit), BMP, TIFF, PCX,\n"
        "  HEIF/HEIC, AVIF, WebP, JPEG XL and Photo CD.\n"
        "  Transparent parts of photos and watermark pictures are laid over white, so they are\n"
        "  keyed out of a watermark. A photo or picture whose EXIF says it is turned is turned\n"
        "  upright first; positions refer to the picture as viewers show it.\n"
        "  JPEG and PNG outputs keep the photo's metadata (EXIF, XMP, IPTC, colour profile,\n"
        "  resolution), without the EXIF thumbnail; WebP outputs keep EXIF, XMP and the colour\n"
        "  profile; BMP outputs keep none.\n"
        "  An output never replaces a photo of the run; equal names get \" (2)\", \" (3)\", ...\n"
        "\n");
    // Usage errors and the case with no --slot or no input come out of parseCommandLine with exit
    // code 2. --help and --version leave it at 0.
    text += tr(
        "Exit status:\n"
        "  0  every output was written.\n"
        "  1  some output could not be written, or a watermark picture cannot be used (then\n"
        "     nothing is written); one line per failure on standard error.\n"
        "  2  wrong usage, or no photo found.\n"
        "  128+N  stopped by signal N (for example 130 after Ctrl+C).\n"
        "\n");
    // This is the last piece and ends with a single newline, so the manual ends in exactly one
    // line break and no blank line.
    text += tr(
        "Examples:\n"
        "  zendavo-cli --slot 1=logo.png photos\n"
        "      Writes photos/水印1/... with logo.png at the bottom right of every photo.\n"
        "  zendavo-cli -r --slot 1=logo.png --scale 20 --opacity 60 --quality source --output-dir out photos\n"
        "      All photos below photos, logo a fifth of each photo's width at 60 percent,\n"
        "      JPEG compression as in each photo, outputs under out/水印1/.\n");
    // The caller gets the whole manual as one string and prints it as it is.
    return text;
}

// Gives the --version line with its newline, in the same form that manualText returns text.
std::string versionText()
{
    // The macro is a C string appended after the program name, so the default gives "zendavo-cli
    // unknown\n".
    return std::string("zendavo-cli ") + ZENDAVO_VERSION + "\n";
}

}  // namespace zendavo
