// CNYQ: one card reader on one COM port. The reader handle that the host holds is the address of a
// CNYQ object. Every RS232 export, the command set, the configuration word and the firmware downloads
// work through the operations of this class.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "NYQLib.h"
#include "platform/platform.h"
#include "serial/com_session.h"
#include "serial/port_settings.h"

namespace nyq {

// Fixed waits of the session, in milliseconds.
constexpr uint32_t kSettleAfterOpenMs = 1500;   // after RTS is raised at open, and before the port closes
constexpr uint32_t kRtsLowMs = 50;              // RTS held low in a reset
constexpr uint32_t kSettleAfterResetMs = 1500;  // after RTS is raised again in a reset
constexpr uint32_t kQuickLockWaitMs = 50;       // port lock wait of the quick readiness test
constexpr uint32_t kLockWaitMs = 10000;         // port lock wait of the normal readiness test and of close

// Default read constant when the host gives none.
constexpr int kDefaultReadTimeoutMs = 1000;

class CNYQ {
  public:
    explicit CNYQ(platform::Platform& platform);
    CNYQ(const CNYQ&) = delete;
    CNYQ& operator=(const CNYQ&) = delete;
    // Releases nothing but the serial-port object: Close() ends the port, the locks and the watcher.
    virtual ~CNYQ();

    // Port index 0 is COM1. On failure the session's code is 1 or 2 and whatever was created stays
    // for Close() to release.
    bool Open(int portIndex, int baudRate, int parity, int readTimeout);
    void Close();

    int Write(const unsigned char* data, int length);
    int Read(unsigned char* buffer, int length);
    // 1 if the reader is ready; the quick form waits 50 ms for the port lock, the normal form 10 s.
    int IsReady(bool quick);

    int GetError() const { return lastError.load(); }
    void SetError(int code) { lastError.store(code); }
    // Records NYQ_ERR_GENERAL unless an earlier failure left a more precise code.
    void SetGeneralErrorIfClear();

    int LockCommand(bool tryOnly);
    void UnlockCommand();

    bool ResetReader();
    void ResetCts(int level);
    bool SetTimeout(int writeTimeout, int readTimeout);
    bool ConfigPort(int restore, int baudRate, int dataBits, int parity, int stopBits, int flowControl);

    bool StartNotify(CardEventCallback cardCallback, NYQParam param);
    void StopNotify();

    bool DownloadHexFirmware(const FirmwareRequest* request);
    bool DownloadBinFirmware(const FirmwareRequest* request);

    // True on the watcher thread while it runs the host's data-event callback.
    bool IsInsideDataCallback();

    platform::Platform& Platform() { return platform; }

  private:
    static void NotifyThreadEntry(void* session);
    void NotifyLoop();

    platform::Platform& platform;

    // Fields that the watcher and host threads share are atomic: they are read outside the locks.
    std::atomic<bool> portReconfigured;
    PortSettings settings;
    std::atomic<int> lastError;
    std::atomic<bool> lookAheadValid;
    uint8_t lookAheadByte;
    std::atomic<bool> inCallback;
    std::atomic<bool> listening;
    CComSession comSession;
    std::atomic<CardEventCallback> callback;
    NYQParam callbackParam;
    std::atomic<int> ctsOverride;
    std::unique_ptr<platform::Mutex> portLock;
    std::unique_ptr<platform::Thread> notifyThread;
    std::unique_ptr<platform::Mutex> commandLock;
    std::atomic<uint64_t> notifyThreadId;
};

}  // namespace nyq
