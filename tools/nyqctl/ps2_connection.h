// SPDX-License-Identifier: MIT
// Where nyqctl's PS/2 channel lives: NYQOpenPS2 on the system's hardware access, as any host opens it,
// or with --sim on a simulated keyboard controller with a PS/2 reader behind it; --trace puts a tracing
// hardware access above either. What the channel runs on is put in place through the library's
// internal seam for as long as the channel is open.
#pragma once

#include <memory>

#include "NYQLib.h"

namespace nyq::platform {
class HardwareAccess;
}  // namespace nyq::platform

namespace nyq::sim {
class SimPs2Controller;
class SimPs2Reader;
}  // namespace nyq::sim

namespace nyq::tool {

class TraceHardware;
class TraceLog;

class Ps2Connection {
  public:
    // `trace` (null: no trace) must outlive the connection.
    Ps2Connection(bool simulated, TraceLog* trace);
    Ps2Connection(const Ps2Connection&) = delete;
    Ps2Connection& operator=(const Ps2Connection&) = delete;
    // Closes the channel (NYQClosePS2) before what lies below it goes.
    ~Ps2Connection();

    // Null when NYQOpenPS2 opened no channel.
    NYQPS2Handle Handle() const { return handle; }
    // The reader behind the simulated controller, null without --sim.
    sim::SimPs2Reader* Reader() const;

  private:
    std::unique_ptr<sim::SimPs2Controller> controller;
    std::unique_ptr<platform::HardwareAccess> system;  // traced without --sim
    std::unique_ptr<TraceHardware> tracer;
    bool seamUsed = false;
    NYQPS2Handle handle = nullptr;
};

}  // namespace nyq::tool
