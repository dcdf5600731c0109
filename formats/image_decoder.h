// SPDX-License-Identifier: GPL-3.0-or-later
// The shape every picture decoder shares: open checks the header of a file's bytes, held in
// memory or read from an open file, and says whether the decoder takes them (the size and
// metadata are then known), read creates and fills the picture, close releases the codec state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "formats/decode_warning.h"
#include "formats/source_bytes.h"
#include "imaging/picture.h"
#include "imaging/picture_metadata.h"

namespace zendavo {

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;

    // True when this decoder takes the bytes; everything is closed again when it refuses. The
    // bytes must stay in place until read or close.
    virtual bool open(std::span<const std::uint8_t> bytes) = 0;
    // The same for a file read from its start as the decoding goes on; the file must stay open
    // until read or close. Decoders whose codec wants the whole file at once refuse every file:
    // those take its bytes.
    virtual bool openFile(std::FILE* file) = 0;
    // The stored size (before any turning the metadata asks for); valid after a successful open.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The raw blocks found while opening; after read, less what no longer describes the
    // pixels (a CMYK profile).
    virtual const PictureMetadata& metadata() const = 0;
    // Creates the target at the decoded size and fills it, with the metadata above as its own;
    // closes everything either way.
    virtual bool read(Picture& target) = 0;
    // What a successful read worked around.
    virtual DecodeWarning warning() const = 0;
    // May be called at any time.
    virtual void close() = 0;
    // True when the decoder turns the picture itself (HEIF's irot/imir, JPEG XL's orientation),
    // so an EXIF Orientation in its metadata must not turn it a second time.
    virtual bool uprightAlready() const { return false; }
};

// The common shell: the source, the size and metadata found by start, the warning left by
// decode. Derived decoders keep their codec state in members that finish releases.
class DecoderShell : public ImageDecoder {
public:
    bool open(std::span<const std::uint8_t> bytes) final { return begin(SourceBytes(bytes)); }
    bool openFile(std::FILE* file) final { return readsFiles() && begin(SourceBytes(file)); }

    bool read(Picture& target) final
    {
        const bool ok = opened_ && decode(target);
        close();
        if (!ok) {
            target.clear();
            return false;
        }
        target.metadata = metadata_;
        return true;
    }

    void close() final
    {
        finish();
        source_ = {};
        data_ = {};
        opened_ = false;
        width_ = height_ = 0;
    }

    int width() const final { return width_; }
    int height() const final { return height_; }
    const PictureMetadata& metadata() const final { return metadata_; }
    DecodeWarning warning() const final { return warning_; }

protected:
    // True for a decoder whose start and decode read through source_, files included; the
    // others read data_, the bytes in memory.
    virtual bool readsFiles() const { return false; }
    // Reads the header; sets width_ and height_. False refuses the bytes.
    virtual bool start() = 0;
    virtual bool decode(Picture& target) = 0;
    // Releases the codec state; the source is let go afterwards.
    virtual void finish() {}

    SourceBytes source_;
    std::span<const std::uint8_t> data_;  // the source's bytes when they are in memory
    int width_ = 0;
    int height_ = 0;
    PictureMetadata metadata_;
    DecodeWarning warning_ = DecodeWarning::None;

private:
    bool begin(SourceBytes source)
    {
        close();
        warning_ = DecodeWarning::None;
        metadata_ = {};
        source_ = source;
        data_ = source.memory();
        opened_ = start();
        if (!opened_) close();
        return opened_;
    }

    bool opened_ = false;
};

}  // namespace zendavo
