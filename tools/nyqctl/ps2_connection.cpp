// SPDX-License-Identifier: MIT
#include "ps2_connection.h"

#include "platform/hardware_access.h"
#include "platform/platform.h"
#include "ps2/ps2_channel_source.h"
#include "ps2_controller.h"
#include "trace_hardware.h"

namespace nyq::tool {

Ps2Connection::Ps2Connection(bool simulated, TraceLog* trace) {
    platform::HardwareAccess* below = nullptr;
    if (simulated) {
        controller = std::make_unique<sim::SimPs2Controller>(platform::OsPlatform().GetClock());
        below = controller.get();
    }
    if (trace != nullptr) {
        if (below == nullptr) {
            system = platform::NewOsHardwareAccess();
            below = system.get();
        }
        if (below != nullptr) {
            tracer = std::make_unique<TraceHardware>(*below, *trace);
            below = tracer.get();
        }
    }
    if (below != nullptr) {
        ps2::UseHardwareForNewChannels(below, nullptr);
        seamUsed = true;
    }
    handle = NYQOpenPS2();
}

Ps2Connection::~Ps2Connection() {
    NYQClosePS2(handle);
    if (seamUsed) {
        ps2::UseHardwareForNewChannels(nullptr, nullptr);
    }
}

sim::SimPs2Reader* Ps2Connection::Reader() const {
    return controller ? &controller->Reader() : nullptr;
}

}  // namespace nyq::tool
