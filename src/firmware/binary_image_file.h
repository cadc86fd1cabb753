// SPDX-License-Identifier: MIT
// A binary firmware image read whole into one buffer of the file's size. Both passes of a download work
// on that copy, so what is sent is what was tested whatever happens to the file meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/regular_file.h"

namespace nyq::firmware {

// Told how far a Load has come, for a caller that reports each step to its host.
class ImageLoadObserver {
  public:
    virtual ~ImageLoadObserver() = default;
    // The file is a regular file of at least the minimum size and within the build's limit.
    virtual void SizeKnown() {}
    // The whole file is in memory.
    virtual void BufferReady() {}
};

class BinaryImageFile {
  public:
    BinaryImageFile() = default;
    BinaryImageFile(const BinaryImageFile&) = delete;
    BinaryImageFile& operator=(const BinaryImageFile&) = delete;

    // Reads the regular file at `path` whole if it holds from `minimumSize` bytes up to the build's
    // limit on firmware files. False if it does not or cannot be read; File() then says why (a file
    // read whole but shorter than `minimumSize` is released again). `observer`, when given, hears of
    // each step that passed.
    bool Load(const char* path, size_t minimumSize, ImageLoadObserver* observer = nullptr);
    // Releases the buffer.
    void Close();
    const platform::FileContents& File() const { return file; }

    const uint8_t* Data() const { return file.data.get(); }
    size_t Size() const { return file.size; }

  private:
    platform::FileContents file;
};

}  // namespace nyq::firmware
