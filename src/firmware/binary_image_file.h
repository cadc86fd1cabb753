// A binary firmware image read whole into one buffer of the file's size. The file stays open while the
// image is in use, so that it cannot be replaced under a running download.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace nyq::firmware {

// Told how far a Load has come, for a caller that reports each step to its host.
class ImageLoadObserver {
  public:
    virtual ~ImageLoadObserver() = default;
    // The file is open and at least the minimum size.
    virtual void SizeKnown() {}
    // The buffer for the whole file is allocated; the read comes next.
    virtual void BufferReady() {}
};

class BinaryImageFile {
  public:
    BinaryImageFile() = default;
    BinaryImageFile(const BinaryImageFile&) = delete;
    BinaryImageFile& operator=(const BinaryImageFile&) = delete;
    ~BinaryImageFile() { Close(); }

    // Opens the file in binary mode, takes its size, allocates a buffer of that size and reads the file
    // whole with one read. False if any step fails; a path that cannot be opened counts as an empty
    // file, and an image below `minimumSize` is not read. `observer`, when given, hears of each step.
    bool Load(const char* path, size_t minimumSize, ImageLoadObserver* observer = nullptr);
    // Closes the file and releases the buffer.
    void Close();

    const uint8_t* Data() const { return data.get(); }
    size_t Size() const { return size; }

  private:
    std::FILE* file = nullptr;
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

}  // namespace nyq::firmware
