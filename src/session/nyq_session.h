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

// What a watcher thread shares with the session that stops it (defined with the watcher).
struct WatcherControl;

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

    // Port index 0 is COM1. On failure the session's code is 1 or 2, and the port and the locks it
    // created are released again: there is nothing for Close() to do.
    bool Open(int portIndex, int baudRate, int parity, int readTimeout);
    // Before Open: the port is the device at this path (one the platform accepts as a device path)
    // rather than COMn of the port index. False when the path cannot be kept.
    bool UseDevicePath(const char* path) { return comSession.SetDevicePath(path); }
    void Close();

    int Write(const unsigned char* data, int length);
    int Read(unsigned char* buffer, int length);
    // 1 if the reader is ready; the quick form waits 50 ms for the port lock, the normal form 10 s.
    int IsReady(bool quick);

    int GetError() const { return lastError.load(); }
    void SetError(int code) { lastError.store(code); }
    // Records NYQ_ERR_GENERAL unless an earlier failure left a more precise code.
    void SetGeneralErrorIfClear();

    // 1 once the command lock is held. Inside the data-event callback, which holds the port lock, the
    // lock is only taken if it is free: waiting there could stall against an exchange on another thread.
    int LockCommand(bool tryOnly);
    void UnlockCommand();

    bool ResetReader();
    void ResetCts(int level);
    bool SetTimeout(int writeTimeout, int readTimeout);
    bool ConfigPort(int restore, int baudRate, int dataBits, int parity, int stopBits, int flowControl);

    // Starts the card-event watcher; false for a null callback, a closed port, an existing registration,
    // a call on the watcher thread, or a thread that cannot be started.
    bool StartNotify(CardEventCallback cardCallback, NYQParam param);
    // Ends the watcher and returns once it is gone: no callback runs or follows, and it holds no lock.
    // Does nothing inside a callback of the host (IsInsideHostCallback).
    void StopNotify();

    bool DownloadHexFirmware(const FirmwareRequest* request);
    bool DownloadBinFirmware(const FirmwareRequest* request);

    // Whether the watcher may probe the port for bytes the reader sends on its own.
    bool IsListening() const { return listening.load(); }
    // True on the watcher thread while it runs the host's data-event callback.
    bool IsInsideDataCallback();
    // True on the watcher thread, inside either callback.
    bool IsWatcherThread();
    // True inside any callback of the host (on the watcher, or in a download's progress report), where
    // ending the watcher or the session would pull them out from under the code that called the host.
    bool IsInsideHostCallback() { return IsWatcherThread() || IsInsideProgressCallback(); }

    // Bracket the host's progress callback of a firmware download, which runs on the host's own thread
    // with the session's locks held. Closing the session or stopping the watcher from inside it would
    // pull the session out from under the download (or wait on a watcher that waits on those locks),
    // so those calls are refused there (IsInsideHostCallback).
    void EnterProgressCallback();
    void LeaveProgressCallback();
    bool IsInsideProgressCallback();

    platform::Platform& Platform() { return platform; }

  private:
    // True when `thread` holds the id of the calling thread (0: none).
    bool IsCurrentThread(const std::atomic<uint64_t>& thread);
    static void NotifyThreadEntry(void* start);
    // Returns without touching the session again once a stop has left it to finish on its own.
    void NotifyLoop(WatcherControl& control);
    // One look at the port for a byte the reader sent on its own, and the data event it may raise.
    void ProbeForReaderByte(WatcherControl& control);
    // Reads at most one byte into the look-ahead buffer with the probe's short timeouts, and puts the
    // host's timeouts back.
    void ReadAheadOneByte();
    // Calls the host's callback unless the watcher is being stopped; false once it is, and false
    // after a readiness callback that a stop has stopped waiting for.
    bool NotifyHost(WatcherControl& control, int event);
    // Sleeps `ms` in short steps so that a stop is seen soon; false once the watcher is being stopped.
    bool PauseWatcher(WatcherControl& control, uint32_t ms);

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
    std::atomic<uint64_t> progressThreadId;
    // Serialises registration and its end; never taken by the watcher, so a stop may wait for it.
    std::unique_ptr<platform::Mutex> notifyLock;
    // Shared with the running watcher: tells it to end, and lets a stop leave it a readiness callback to
    // finish alone.
    std::shared_ptr<WatcherControl> watcherControl;
};

}  // namespace nyq
