// SPDX-License-Identifier: MIT
// Command exchanges back to back over a pseudo-terminal: NYQControl code 5 through the library's POSIX
// backend, against a plain termios loop that writes the same frame and reads the same 6-byte answer from
// the same responder (a second one on a pty of its own), in the same run. The two take turns in short
// blocks, so that a busy machine slows both alike. The ratios say what the library's readiness test,
// input purge, locks and timed reads cost over the bare transfer: exchanges per second (library over
// loop) and CPU time of the calling thread per exchange (library over loop).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <ctime>
#include <string>

#include "NYQLib.h"
#include "session/reader_open.h"
#include "support/pty_reader.h"

namespace nyq {
namespace {

// Exchanges per block, and blocks of each kind.
constexpr int kBlockExchanges = 250;
constexpr int kBlocks = 40;
constexpr unsigned int kStatusCommand = 5;
constexpr unsigned char kStatusFrame[bench::kCommandFrameSize] = {0x02, 0x05, 0x00, 0x00, 0x07};

double ThreadCpuSeconds() {
    timespec now{};
    (void)clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    int exchanges = 0;
    int failures = 0;

    // One more block of `exchange` (true on success).
    template <typename Exchange>
    void Add(Exchange exchange) {
        const double cpuBefore = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlockExchanges; ++i) {
            failures += exchange() ? 0 : 1;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        seconds += took.count();
        cpuSeconds += ThreadCpuSeconds() - cpuBefore;
        exchanges += kBlockExchanges;
    }
    double PerSecond() const { return seconds > 0 ? exchanges / seconds : 0; }
    double CpuMicroseconds() const { return exchanges > 0 ? 1e6 * cpuSeconds / exchanges : 0; }
};

// The loop a host would write by hand: a raw, blocking tty; one write, reads until the answer is whole.
class TermiosLoop {
  public:
    explicit TermiosLoop(const std::string& slavePath)
        : fd(open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        termios raw{};
        if (fd >= 0 && tcgetattr(fd, &raw) == 0) {
            cfmakeraw(&raw);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            ready = tcsetattr(fd, TCSANOW, &raw) == 0;
        }
    }
    TermiosLoop(const TermiosLoop&) = delete;
    TermiosLoop& operator=(const TermiosLoop&) = delete;
    ~TermiosLoop() {
        if (fd >= 0) {
            (void)close(fd);
        }
    }
    bool Ready() const { return ready; }

    bool Exchange() const {
        if (write(fd, kStatusFrame, sizeof kStatusFrame) != static_cast<ssize_t>(sizeof kStatusFrame)) {
            return false;
        }
        std::array<unsigned char, sizeof bench::kStatusAnswer> answer{};
        size_t got = 0;
        while (got < answer.size()) {
            const ssize_t count = read(fd, answer.data() + got, answer.size() - got);
            if (count <= 0) {
                return false;
            }
            got += static_cast<size_t>(count);
        }
        return true;
    }

  private:
    int fd;
    bool ready = false;
};

void BM_ExchangesAgainstTermiosLoop(benchmark::State& state) {
    bench::PtyReader libraryReader;
    bench::PtyReader loopReader;
    bench::PtyPlatform platform(libraryReader.SlavePath());
    const NYQHandle handle = libraryReader.IsOpen()
                                 ? ToHandle(OpenReader("COM3", 9600, NYQ_PARITY_NONE, 1000, platform))
                                 : nullptr;
    const TermiosLoop loop(loopReader.SlavePath());
    if (handle == nullptr || !loopReader.IsOpen() || !loop.Ready()) {
        state.SkipWithError("no pty");
        if (handle != nullptr) {
            NYQClose(handle);
        }
        return;
    }
    Run library;
    Run termios;
    for (auto _ : state) {
        for (int block = 0; block < kBlocks; ++block) {
            library.Add([&] {
                std::array<unsigned char, 2> output{};
                return NYQControl(handle, kStatusCommand, nullptr, output.data()) == 1;
            });
            termios.Add([&] { return loop.Exchange(); });
        }
        state.SetIterationTime(library.seconds);
    }
    NYQClose(handle);
    state.counters["library_per_s"] = library.PerSecond();
    state.counters["termios_per_s"] = termios.PerSecond();
    state.counters["rate_ratio"] = termios.PerSecond() > 0 ? library.PerSecond() / termios.PerSecond() : 0;
    state.counters["library_cpu_us"] = library.CpuMicroseconds();
    state.counters["termios_cpu_us"] = termios.CpuMicroseconds();
    state.counters["cpu_ratio"] =
        termios.CpuMicroseconds() > 0 ? library.CpuMicroseconds() / termios.CpuMicroseconds() : 0;
    state.counters["failures"] = library.failures + termios.failures;
}

BENCHMARK(BM_ExchangesAgainstTermiosLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nyq
