#include "reader_connection.h"

#include "platform/posix/posix_serial_device.h"
#include "simulated_reader.h"

namespace nyq::tool {
namespace {

class SystemPort final : public ReaderConnection {
  public:
    platform::Platform& Platform() override { return platform::OsPlatform(); }
};

// The system's platform with every COM port replaced by one device path.
class DevicePathPlatform final : public platform::Platform {
  public:
    explicit DevicePathPlatform(std::string devicePath) : devicePath(std::move(devicePath)) {}

    std::unique_ptr<platform::SerialDevice> OpenSerial(int /*portNumber*/) override {
        return platform::OpenPosixSerialDevice(devicePath);
    }
    std::unique_ptr<platform::Mutex> NewMutex() override { return system.NewMutex(); }
    std::unique_ptr<platform::Thread> StartThread(platform::ThreadEntry entry, void* argument) override {
        return system.StartThread(entry, argument);
    }
    uint64_t CurrentThreadId() override { return system.CurrentThreadId(); }
    platform::Clock& GetClock() override { return system.GetClock(); }

  private:
    std::string devicePath;
    platform::Platform& system = platform::OsPlatform();
};

class DevicePath final : public ReaderConnection {
  public:
    explicit DevicePath(const std::string& devicePath) : platform(devicePath) {}
    platform::Platform& Platform() override { return platform; }

  private:
    DevicePathPlatform platform;
};

class Simulated final : public ReaderConnection {
  public:
    explicit Simulated(int portNumber) : reader(portNumber) {}
    platform::Platform& Platform() override { return reader.Platform(); }
    SimulatedReader* Simulator() override { return &reader; }

  private:
    SimulatedReader reader;
};

}  // namespace

std::unique_ptr<ReaderConnection> SystemPortConnection() {
    return std::make_unique<SystemPort>();
}

std::unique_ptr<ReaderConnection> DevicePathConnection(const std::string& devicePath) {
    return std::make_unique<DevicePath>(devicePath);
}

std::unique_ptr<ReaderConnection> SimulatedReaderConnection(int portNumber) {
    return std::make_unique<Simulated>(portNumber);
}

}  // namespace nyq::tool
