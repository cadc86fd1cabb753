// SPDX-License-Identifier: MIT
// Where a firmware transfer takes its records from: the lines of an Intel HEX file or the records of a
// binary image in memory. The transfer sends each record exactly as the source hands it out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nyq::firmware {

enum class NextRecord {
    kRecord,  // a record is handed out
    kEnd,     // every record has been handed out
    kError,   // the source cannot go on (the file cannot be read, or changed since it was tested)
};

class RecordSource {
  public:
    RecordSource() = default;
    RecordSource(const RecordSource&) = delete;
    RecordSource& operator=(const RecordSource&) = delete;
    virtual ~RecordSource() = default;

    // Back to the first record; false if the source cannot go back.
    virtual bool Rewind() = 0;
    // The next record, valid until the next call.
    virtual NextRecord Next(const uint8_t** record, size_t* length) = 0;
    // Releases the file and buffers once every record has been acknowledged.
    virtual void Finish() = 0;
};

}  // namespace nyq::firmware
