// SPDX-License-Identifier: MIT
// The reader emulator served on a pseudo-terminal: nyq-sim carries the bytes between the pty's master
// and a simulated line whose far end is the emulator (in real time), carries the modem lines between
// the supervisor's ModemLineState and the line, and runs the reader's schedule (unsolicited frames,
// CTS flapping), its log, and the files it writes.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firmware_receiver.h"
#include "frame_log.h"
#include "pty/modem_line_state.h"
#include "pty/pseudo_terminal.h"
#include "reader_emulator.h"
#include "reader_options.h"
#include "sim_serial_line.h"

namespace nyq::simtool {

class ServedReader {
  public:
    // Where RTS comes from: the host, through the supervisor (run), or nowhere: a bare pty has no
    // lines, and the reader then acts as though the host held RTS high (serve).
    enum class Rts { kFromHost, kTakenAsHigh };

    ServedReader(const ReaderSetup& setup, Rts rts);
    ServedReader(const ServedReader&) = delete;
    ServedReader& operator=(const ServedReader&) = delete;
    ~ServedReader();

    // Opens the pty, the log and the files, and starts serving; false after a message on standard error.
    bool Start();
    void Stop();

    const std::string& SlavePath() const { return pty.SlavePath(); }
    // The pty slave's device number, whose modem-line calls the supervisor answers.
    dev_t SlaveDevice() const;
    // The lines the host sees (CTS from the reader) and sets (RTS, DTR).
    sim::ModemLineState& Lines() { return lines; }
    // The supervisor saw the host change its outputs; `now` holds the TIOCM_* lines.
    void HostLinesChanged(int now);

  private:
    void Serve();
    // One pass: bytes both ways, lines, schedule and files. False once the pty fails.
    bool ServeOnce();
    void RunSchedule(uint64_t nowMs);
    void SaveFiles();
    static void Save(const std::string& path, const uint8_t* data, size_t size);
    uint64_t NowMs() const;

    const ReaderSetup setup;
    const Rts rts;
    sim::PseudoTerminal pty;
    std::shared_ptr<sim::SimSerialLine> line;
    std::unique_ptr<sim::ReaderEmulator> emulator;
    std::unique_ptr<sim::FirmwareReceiver> receiver;
    std::unique_ptr<platform::SerialDevice> device;
    sim::ModemLineState lines;
    FrameLog log;
    std::thread server;
    std::atomic<bool> stopping{false};

    // The schedule's clock starts when the host first raises RTS.
    std::atomic<bool> hostRaisedRts{false};
    std::atomic<uint64_t> rtsRaisedAtMs{0};
    std::vector<uint64_t> nextUnsolicitedMs;
    uint64_t nextFlapMs = 0;
    bool flapReady = true;
    sim::ReaderEmulator::ConfigWordBytes savedWord{};
    bool wordSaved = false;
    bool downloading = false;
};

}  // namespace nyq::simtool
