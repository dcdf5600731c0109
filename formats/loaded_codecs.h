// SPDX-License-Identifier: GPL-3.0-or-later
// libheif and libjxl, loaded the first time a HEIF, AVIF or JPEG XL file needs them. Loading
// them, with the HEVC and AV1 codecs and the SIMD dispatch they bring, costs several times what
// starting the rest of the program does, so a run that never meets such a file never pays it.
#pragma once

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>
#include <libheif/heif.h>

namespace zendavo {

// The calls the decoders make, each a pointer into the loaded library.
#define ZENDAVO_HEIF_CALLS(X) \
    X(heif_check_filetype) \
    X(heif_context_alloc) \
    X(heif_context_free) \
    X(heif_context_get_primary_image_handle) \
    X(heif_context_read_from_memory_without_copy) \
    X(heif_context_set_max_decoding_threads) \
    X(heif_context_set_maximum_image_size_limit) \
    X(heif_decode_image) \
    X(heif_decoding_options_alloc) \
    X(heif_decoding_options_free) \
    X(heif_image_get_bits_per_pixel_range) \
    X(heif_image_get_height) \
    X(heif_image_get_plane_readonly) \
    X(heif_image_get_width) \
    X(heif_image_handle_get_color_profile_type) \
    X(heif_image_handle_get_height) \
    X(heif_image_handle_get_list_of_metadata_block_IDs) \
    X(heif_image_handle_get_luma_bits_per_pixel) \
    X(heif_image_handle_get_metadata) \
    X(heif_image_handle_get_metadata_content_type) \
    X(heif_image_handle_get_metadata_size) \
    X(heif_image_handle_get_metadata_type) \
    X(heif_image_handle_get_number_of_metadata_blocks) \
    X(heif_image_handle_get_raw_color_profile) \
    X(heif_image_handle_get_raw_color_profile_size) \
    X(heif_image_handle_get_width) \
    X(heif_image_handle_has_alpha_channel) \
    X(heif_image_handle_is_premultiplied_alpha) \
    X(heif_image_handle_release) \
    X(heif_image_release)

#define ZENDAVO_JXL_CALLS(X) \
    X(JxlDecoderCloseInput) \
    X(JxlDecoderCreate) \
    X(JxlDecoderDestroy) \
    X(JxlDecoderGetBasicInfo) \
    X(JxlDecoderGetBoxType) \
    X(JxlDecoderGetColorAsEncodedProfile) \
    X(JxlDecoderGetColorAsICCProfile) \
    X(JxlDecoderGetICCProfileSize) \
    X(JxlDecoderImageOutBufferSize) \
    X(JxlDecoderProcessInput) \
    X(JxlDecoderReleaseBoxBuffer) \
    X(JxlDecoderSetBoxBuffer) \
    X(JxlDecoderSetDecompressBoxes) \
    X(JxlDecoderSetImageOutBuffer) \
    X(JxlDecoderSetInput) \
    X(JxlDecoderSetParallelRunner) \
    X(JxlDecoderSubscribeEvents) \
    X(JxlSignatureCheck)

#define ZENDAVO_JXL_THREADS_CALLS(X) \
    X(JxlThreadParallelRunner) \
    X(JxlThreadParallelRunnerCreate) \
    X(JxlThreadParallelRunnerDestroy)

#define ZENDAVO_CALL_POINTER(name) decltype(&::name) name = nullptr;

struct HeifCalls {
    ZENDAVO_HEIF_CALLS(ZENDAVO_CALL_POINTER)
};

struct JxlCalls {
    ZENDAVO_JXL_CALLS(ZENDAVO_CALL_POINTER)
    ZENDAVO_JXL_THREADS_CALLS(ZENDAVO_CALL_POINTER)
};

#undef ZENDAVO_CALL_POINTER

// Loaded once, on the first call from any thread; null when the library or one of its calls
// cannot be found.
const HeifCalls* heifCalls();
const JxlCalls* jxlCalls();

}  // namespace zendavo
