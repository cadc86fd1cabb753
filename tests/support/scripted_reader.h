// SPDX-License-Identifier: MIT
// A reader side that a test scripts with a function: it sees each write of the host and may answer.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "reader_side.h"
#include "sim_serial_line.h"

namespace nyq::testing {

class ScriptedReader final : public sim::ReaderSide {
  public:
    using Script =
        std::function<void(sim::SimSerialLine& line, const std::vector<uint8_t>& received, uint64_t atUs)>;

    explicit ScriptedReader(Script script) : script(std::move(script)) {}

    void OnHostBytes(sim::SimSerialLine& line, const uint8_t* data, size_t length,
                     uint64_t arrivalUs) override {
        script(line, std::vector<uint8_t>(data, data + length), arrivalUs);
    }

  private:
    Script script;
};

// A reader side that answers every write of the host with the same bytes.
inline ScriptedReader AnsweringReader(std::vector<uint8_t> answer) {
    return ScriptedReader([answer = std::move(answer)](sim::SimSerialLine& line,
                                                       const std::vector<uint8_t>& /*received*/,
                                                       uint64_t atUs) { line.SendToHost(answer, atUs); });
}

}  // namespace nyq::testing
