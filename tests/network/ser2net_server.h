// SPDX-License-Identifier: MIT
// The real ser2net for the network transport's tests: started with a configuration of the test's own
// on a free TCP port of the loopback, its serial side the reader emulator on a pty with the modem lines
// supplied by `nyq-sim run`, ser2net being the supervised command.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace nyq::testing {

class Ser2netServer {
  public:
    // `readerOptions` go to nyq-sim (--cts, --download, --save-firmware, ...).
    explicit Ser2netServer(std::vector<std::string> readerOptions = {});
    ~Ser2netServer();
    Ser2netServer(const Ser2netServer&) = delete;
    Ser2netServer& operator=(const Ser2netServer&) = delete;

    // Whether ser2net listens; why not otherwise. `Unsupported` when the machine cannot supervise.
    bool Started() const { return started; }
    bool Unsupported() const { return unsupported; }
    const std::string& WhyNot() const { return whyNot; }

    // "rfc2217://127.0.0.1:PORT".
    std::string PortName() const;
    int TcpPort() const { return tcpPort; }

    // Kills ser2net at once (SIGKILL), as a server that dies mid-transfer; the supervisor then ends.
    void Kill();

  private:
    void Stop();

    std::string folder;
    int tcpPort = 0;
    pid_t supervisor = -1;
    bool started = false;
    bool unsupported = false;
    std::string whyNot;
};

// A TCP port of the loopback that nothing listens on at the moment.
int FreeTcpPort();

}  // namespace nyq::testing
