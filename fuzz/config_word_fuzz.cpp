// SPDX-License-Identifier: MIT
// A reader that answers the configuration-word exchange with anything, in pieces spread over the
// read attempts or not at all: a read hands the host a word only from a whole 132-byte answer with its
// STX and a valid LRC, the host's buffer is written only on success, a write goes out as the one frame
// of the word, and every failure leaves a code. A session of its own per input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "NYQLib.h"
#include "fuzz_session.h"

namespace {

constexpr size_t kWordSize = 128;
constexpr size_t kReadAnswerSize = 132;
constexpr uint8_t kUntouched = 0xEE;
// Pieces of the answer the reader may send, each after its own delay.
constexpr int kMostPieces = 12;

// Answers the host's write with up to kMostPieces pieces, each `delay` × 50 ms after the one before.
class PiecemealReader final : public nyq::sim::ReaderSide {
  public:
    explicit PiecemealReader(nyq::fuzz::FuzzInput& input) : input(input) {}

    void OnHostBytes(nyq::sim::SimSerialLine& line, const uint8_t* /*data*/, size_t /*length*/,
                     uint64_t arrivalUs) override {
        uint64_t atUs = arrivalUs;
        for (int piece = 0; piece < kMostPieces && !input.Empty(); ++piece) {
            atUs += input.Byte() * uint64_t{50000};
            const std::vector<uint8_t> bytes = input.Chunk();
            line.SendToHost(bytes, atUs);
            sent.insert(sent.end(), bytes.begin(), bytes.end());
        }
    }
    std::vector<uint8_t> sent;

  private:
    nyq::fuzz::FuzzInput& input;
};

// Whether `word` is the data of some well-formed 132-byte answer within what the reader sent.
bool CameFromAnAnswer(const std::vector<uint8_t>& sent, const uint8_t* word) {
    for (size_t start = 0; start + kReadAnswerSize <= sent.size(); ++start) {
        const uint8_t* answer = sent.data() + start;
        if (answer[0] == 0x02 && NYQCheckDataValidity(answer, static_cast<int>(kReadAnswerSize)) == 1 &&
            std::equal(word, word + kWordSize, answer + 3)) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nyq::fuzz::FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    const bool write = (flags & 0x01) != 0;
    const bool nullWord = (flags & 0x0E) == 0x0E;
    std::vector<uint8_t> word(kWordSize, kUntouched);
    if (write) {
        const std::vector<uint8_t> chosen = input.Bytes(kWordSize);
        std::copy(chosen.begin(), chosen.end(), word.begin());
    }

    PiecemealReader reader(input);
    nyq::fuzz::FuzzSession fuzz(&reader);
    fuzz.line->ClearHostBytes();
    const int result = write ? NYQSetconfigureWordRS232(fuzz.handle, nullWord ? nullptr : word.data())
                             : NYQGetconfigureWordRS232(fuzz.handle, nullWord ? nullptr : word.data());
    const int error = NYQGetLastError(fuzz.handle);
    if ((result != 0 && result != 1) || (result == 0 && error == NYQ_OK)) {
        std::abort();
    }
    if (nullWord && (result != 0 || error != NYQ_ERR_BAD_PARAM || !fuzz.line->HostBytes().empty())) {
        std::abort();
    }
    if (!write && !nullWord) {
        const bool untouched =
            std::all_of(word.begin(), word.end(), [](uint8_t b) { return b == kUntouched; });
        if (result == 1 ? !CameFromAnAnswer(reader.sent, word.data()) : !untouched) {
            std::abort();
        }
    }
    if (write && !nullWord && result == 1) {
        const std::vector<uint8_t> sent = fuzz.line->HostBytes();
        if (sent.size() != 5 + kWordSize || sent[0] != 0x02 || sent[1] != 0x12 || sent[2] != 0x00 ||
            sent[3] != 0x80 || !std::equal(word.begin(), word.end(), sent.begin() + 4) ||
            NYQCheckDataValidity(sent.data(), static_cast<int>(sent.size())) != 1) {
            std::abort();
        }
    }
    return 0;
}
