#include "simulated_reader.h"

#include "reader_side.h"

namespace nyq::tool {

// Until the full emulator is in, a reader that answers every frame with the status "accepted".
class SimulatedReader::Emulation final : public sim::ReaderSide {
  public:
    void OnHostBytes(sim::SimSerialLine& line, const uint8_t* /*data*/, size_t /*length*/,
                     uint64_t arrivalUs) override {
        static const uint8_t kAccepted[] = {0x02, 0x00, 0x02, 0x90, 0x00, 0x90};
        line.SendToHost(kAccepted, sizeof kAccepted, arrivalUs);
    }
};

SimulatedReader::SimulatedReader(int portNumber)
    : line(platform.AttachNewLine(portNumber)), emulation(std::make_unique<Emulation>()) {
    line->SetReaderSide(emulation.get());
    line->SetCts(true);
}

SimulatedReader::~SimulatedReader() {
    line->SetReaderSide(nullptr);
}

}  // namespace nyq::tool
