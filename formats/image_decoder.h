// SPDX-License-Identifier: GPL-3.0-or-later
// The shape every picture decoder shares: open checks the header of a file's bytes held in
// memory and says whether the decoder takes them (the size and metadata are then known), read
// creates and fills the picture, close releases the codec state.
#pragma once

#include <cstdint>
#include <span>

#include "formats/decode_warning.h"
#include "imaging/picture.h"
#include "imaging/picture_metadata.h"

namespace zendavo {

class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;

    // True when this decoder takes the bytes; everything is closed again when it refuses. The
    // bytes must stay in place until read or close.
    virtual bool open(std::span<const std::uint8_t> bytes) = 0;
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

// The common shell: the bytes, the size and metadata found by start, the warning left by
// decode. Derived decoders keep their codec state in members that finish releases.
class MemoryDecoder : public ImageDecoder {
public:
    bool open(std::span<const std::uint8_t> bytes) final
    {
        close();
        warning_ = DecodeWarning::None;
        metadata_ = {};
        data_ = bytes;
        if (start()) return true;
        close();
        return false;
    }

    bool read(Picture& target) final
    {
        const bool ok = data_.data() != nullptr && decode(target);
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
        data_ = {};
        width_ = height_ = 0;
    }

    int width() const final { return width_; }
    int height() const final { return height_; }
    const PictureMetadata& metadata() const final { return metadata_; }
    DecodeWarning warning() const final { return warning_; }

protected:
    // Reads the header from data_; sets width_ and height_. False refuses the bytes.
    virtual bool start() = 0;
    virtual bool decode(Picture& target) = 0;
    // Releases the codec state; data_ is let go afterwards.
    virtual void finish() {}

    std::span<const std::uint8_t> data_;
    int width_ = 0;
    int height_ = 0;
    PictureMetadata metadata_;
    DecodeWarning warning_ = DecodeWarning::None;
};

}  // namespace zendavo
