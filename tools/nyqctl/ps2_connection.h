// Where nyqctl's PS/2 channel lives: NYQOpenPS2 on the system's hardware access, as any host opens it,
// or with --sim on a simulated keyboard controller with a PS/2 reader behind it, which the library's
// internal seam holds in place for as long as the channel is open.
#pragma once

#include <memory>

#include "NYQLib.h"

namespace nyq::sim {
class SimPs2Controller;
class SimPs2Reader;
}  // namespace nyq::sim

namespace nyq::tool {

class Ps2Connection {
  public:
    explicit Ps2Connection(bool simulated);
    Ps2Connection(const Ps2Connection&) = delete;
    Ps2Connection& operator=(const Ps2Connection&) = delete;
    // Closes the channel (NYQClosePS2) before what lies below it goes.
    ~Ps2Connection();

    // Null when NYQOpenPS2 opened no channel.
    NYQPS2Handle Handle() const { return handle; }
    bool Simulated() const { return controller != nullptr; }
    // The reader behind the simulated controller, null without --sim.
    sim::SimPs2Reader* Reader() const;

  private:
    std::unique_ptr<sim::SimPs2Controller> controller;
    NYQPS2Handle handle = nullptr;
};

}  // namespace nyq::tool
