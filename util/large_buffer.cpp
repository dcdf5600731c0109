// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/large_buffer.h"

#include <sys/mman.h>

#include <new>

namespace zendavo {
namespace {

constexpr std::size_t kWorthAdvising = 2 << 20;
constexpr std::uintptr_t kPage = 4096;
constexpr std::size_t kRounding = 1 << 20;

// Both requests are hints: a kernel without them simply faults the pages in as they are used.
void adviseResident(std::uint8_t* data, std::size_t size)
{
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kPage - 1);
    if (end <= start) return;
    void* const at = reinterpret_cast<void*>(start);
    ::madvise(at, end - start, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    ::madvise(at, end - start, MADV_POPULATE_WRITE);
#endif
}

}  // namespace

void resizeLargeBuffer(std::vector<std::uint8_t>& bytes, std::size_t size)
{
    // A size no vector can hold (a file claiming exabytes) is an allocation that failed.
    if (size > bytes.max_size() - kRounding) throw std::bad_alloc();
    if (bytes.empty() && size >= kWorthAdvising) {
        // Whole mebibytes, so that buffers of nearly the same size (a picture, the same picture
        // with a file header) take each other's place in the heap instead of piling up beside.
        const std::size_t rounded = (size + kRounding - 1) / kRounding * kRounding;
        bytes.reserve(rounded);
        adviseResident(bytes.data(), size);
    }
    bytes.resize(size);
}

}  // namespace zendavo
