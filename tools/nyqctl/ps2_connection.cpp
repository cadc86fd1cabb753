#include "ps2_connection.h"

#include "platform/platform.h"
#include "ps2/ps2_channel_source.h"
#include "ps2_controller.h"

namespace nyq::tool {

Ps2Connection::Ps2Connection(bool simulated) {
    if (simulated) {
        controller = std::make_unique<sim::SimPs2Controller>(platform::OsPlatform().GetClock());
        ps2::UseHardwareForNewChannels(controller.get(), nullptr);
    }
    handle = NYQOpenPS2();
}

Ps2Connection::~Ps2Connection() {
    NYQClosePS2(handle);
    if (controller) {
        ps2::UseHardwareForNewChannels(nullptr, nullptr);
    }
}

sim::SimPs2Reader* Ps2Connection::Reader() const {
    return controller ? &controller->Reader() : nullptr;
}

}  // namespace nyq::tool
