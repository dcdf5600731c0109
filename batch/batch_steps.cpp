// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_steps.h"

#include <cerrno>
#include <system_error>

#include "batch/slot_names.h"
#include "formats/image_converter.h"
#include "util/atomic_file.h"
#include "util/c_file.h"
#include "util/file_io.h"

namespace zendavo {
namespace fs = std::filesystem;

// Passing an error_code keeps a failed removal from throwing; a copy already gone and any other
// removal error are both ignored.
void removeWorkingCopy(const fs::path& copyPath)
{
    std::error_code ignored;
    fs::remove(copyPath, ignored);
}

// Reads the bitmap header from the buffer's own bytes and checks it against the buffer's size, so
// an empty buffer from a failed load counts as unusable.
bool isUsable(const BmpBuffer& picture)
{
    return isUsableBitmap(readBmpInfo(picture.bytes), picture.size());
}

PreparedSource prepareSource(const std::string& sourcePath, const fs::path& copyPath, int threads)
{
    ConvertDetails details;
    PreparedSource prepared;
    const ConvertStatus status = convertToBmp(fs::path(sourcePath), copyPath, details, ConvertOptions{threads});
    // Any status other than Ok stops here, and the copy is removed even when the converter wrote
    // part of it.
    if (const std::optional<FailureKind> kind = sourceFailureOf(status)) {
        removeWorkingCopy(copyPath);
        // "cannot find this picture" needs no system reason beside it.
        prepared.failure = RowFailure{*kind, kind == FailureKind::SourceMissing ? 0 : details.systemError};
        return prepared;
    }
    // The header of the copy just written: what the passes need to know before drawing.
    std::uint8_t header[54] = {};
    // When the copy cannot be opened or is shorter than the header, width and height stay 0 and no
    // failure is recorded; the later steps then meet the copy as it is.
    if (const CFile copy = openForReading(copyPath); copy && readExactly(copy.get(), header, sizeof header)) {
        const BmpInfo info = readBmpInfo(header);
        prepared.width = info.width;
        prepared.height = info.height;
    }
    prepared.metadata = std::move(details.metadata);
    prepared.warning = details.warning;
    return prepared;
}

BmpBuffer loadWatermark(const std::string& picturePath, const fs::path& copyPath, int* systemError)
{
    ConvertDetails details;
    // Unlike prepareSource, the converter runs with its default options here.
    const bool converted = convertToBmp(fs::path(picturePath), copyPath, details) == ConvertStatus::Ok;
    BmpBuffer picture{converted ? readFile(copyPath) : std::vector<std::uint8_t>{}};
    removeWorkingCopy(copyPath);
    if (systemError) *systemError = converted ? 0 : details.systemError;
    // An unconverted picture leaves an empty buffer, which isUsable rejects, so every failure
    // comes back as the same empty buffer.
    if (isUsable(picture)) return picture;
    return {};
}

std::vector<SizeWarning> sizeWarningsFor(int photoWidth, int photoHeight, const BmpBuffer& mark)
{
    const BmpInfo info = readBmpInfo(mark.bytes);
    return sizeWarnings(photoWidth, photoHeight, info.width, info.height);
}

std::optional<RowFailure> writeWatermarked(const fs::path& copyPath, const BmpBuffer& mark,
                                           const WatermarkSettings& settings,
                                           const OutputRequest& request,
                                           const FileIdentities& protectedFiles)
{
    // Checked before the copy is read or drawn on, so a protected output name costs no work.
    if (protectedFiles.contains(request.output)) return RowFailure{FailureKind::WouldOverwriteSource};
    BmpBuffer picture{readFile(copyPath)};
    // When compositing fails, a still-usable working copy puts the blame on the watermark;
    // otherwise the working copy itself is at fault.
    if (!compositeInPlace(picture, mark, settings, {}, kWhite, request.opacity))
        return RowFailure{isUsable(picture) ? FailureKind::WatermarkUnreadable : FailureKind::WorkCopyFailed};
    // Encoded to memory, then written with the source check repeated right before the rename.
    EncodeOptions options;
    options.quality = request.quality;
    options.sourceQuality = request.sourceQuality;
    options.metadata = request.metadata;
    const std::optional<PictureView> pixels = picture.pixels();
    std::optional<std::vector<std::uint8_t>> encoded;
    // A picture with no pixel view is never encoded and ends as OutputNotWritten.
    if (pixels) encoded = encodePicture(*pixels, request.format, options);
    if (!encoded) return RowFailure{FailureKind::OutputNotWritten};
    const fs::path target = encodedFileName(request.output.native(), request.format);
    // Cleared so that a writer failing without setting errno reports reason 0 rather than a stale
    // value.
    errno = 0;
    // The predicate lets the writer repeat the protected-file check on the path it is about to
    // replace.
    if (!writeFileAtomically(target, *encoded,
                             [&](const fs::path& at) { return protectedFiles.contains(at); })) {
        const int reason = errno;  // before the check below, which looks at files too
        // A failed write is checked once more so that a protected target is reported as such
        // rather than as a plain write failure.
        if (protectedFiles.contains(target)) return RowFailure{FailureKind::WouldOverwriteSource};
        return RowFailure{FailureKind::OutputNotWritten, reason};
    }
    return std::nullopt;
}

int createSlotFolder(const fs::path& base, int slot)
{
    const fs::path folder = base / slotFolderName(slot);
    std::error_code made;
    // create_directory makes only the last level, so a missing base makes this fail instead of
    // building parents.
    fs::create_directory(folder, made);
    std::error_code there;
    // Judged by whether a directory exists afterwards: an existing folder is fine, and ENOTDIR is
    // returned when creation reported no error yet no directory is there.
    if (!fs::is_directory(folder, there)) return made ? made.value() : ENOTDIR;
    // Runs only once the folder is known to exist.
    removeStaleTemporaries(folder);
    return 0;
}

fs::path baseFolderOf(const std::string& firstPath)
{
    // For example, "/p/x.jpg" gives "/p" and "x.jpg" gives an empty path.
    return fs::path(firstPath).parent_path();
}

int progressPercent(int k, int n)
{
    if (n <= 0) return 100;
    // For example, k = 1, n = 3 gives 33.33, then 33; n <= 0 gives 100, and a k beyond n is held
    // at 100.
    const double percent = static_cast<double>(k) / n * 100;
    if (percent <= 0) return 0;
    if (percent >= 100) return 100;
    return static_cast<int>(percent);
}

}  // namespace zendavo
