// A binary firmware image read whole into one buffer of the file's size. Both passes of a download work
// on that copy, so what is sent is what was tested whatever happens to the file meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/regular_file.h"

namespace nyq::firmware {

class BinaryImageFile {
  public:
    BinaryImageFile() = default;
    BinaryImageFile(const BinaryImageFile&) = delete;
    BinaryImageFile& operator=(const BinaryImageFile&) = delete;

    // Reads the regular file at `path` whole if it holds from `minimumSize` bytes up to the build's
    // limit on firmware files. False if it does not or cannot be read; File() then says why (a file
    // read whole but shorter than `minimumSize` is released again).
    bool Load(const char* path, size_t minimumSize);
    // Releases the buffer.
    void Close();
    const platform::FileContents& File() const { return file; }

    const uint8_t* Data() const { return file.data.get(); }
    size_t Size() const { return file.size; }

  private:
    platform::FileContents file;
};

}  // namespace nyq::firmware
