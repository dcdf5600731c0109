// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "util/atomic_file.h"
#include "util/large_buffer.h"

namespace zendavo {
namespace {

// Owns the descriptor and closes it on scope exit, so each early return in readFile releases the
// file; a negative value is kept but never closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads into `bytes` from `used` until it is full or the file ends; -1 on a read error.
ssize_t readInto(int fd, std::span<std::uint8_t> bytes)
{
    std::size_t used = 0;
    while (used < bytes.size()) {
        // A short read is not the end of the file; only a read of 0 bytes is, so the loop keeps
        // asking until the span is full.
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(used);
}

// The size fstat gave is read in one go; anything the file grew by since is appended.
bool readAll(int fd, std::vector<std::uint8_t>& bytes, std::size_t expected)
{
    // For a size that is too large this throws std::bad_alloc, which readFile catches and turns
    // into an empty result.
    resizeLargeBuffer(bytes, expected);
    const ssize_t got = readInto(fd, bytes);
    if (got < 0) return false;
    // Trims the buffer to what was actually read when the file shrank after fstat.
    bytes.resize(static_cast<std::size_t>(got));
    std::vector<std::uint8_t> chunk(1 << 16);
    for (;;) {
        const ssize_t more = readInto(fd, chunk);
        if (more < 0) return false;
        if (more == 0) return true;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + more);
    }
}

}  // namespace

std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes;
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // A directory, a FIFO or a file that cannot be opened gives an empty buffer, just like an
    // empty file.
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return bytes;
    try {
        if (!readAll(file.get(), bytes, static_cast<std::size_t>(info.st_size))) bytes.clear();
    } catch (const std::bad_alloc&) {
        bytes.clear();
    }
    return bytes;
}

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         const KeepExisting& keep)
{
    AtomicFile file;
    // The calls run in order and stop at the first failure. A failed write has already removed the
    // temporary file, and the AtomicFile destructor removes whatever is left, so errno still holds
    // the first failure's reason.
    return file.open(path) && file.write(bytes) && file.commit(keep);
}

}  // namespace zendavo
