// The far end of the COM port that the Windows tests open under Wine: a pseudo-terminal whose slave
// side Wine maps to a COM device, and on whose master side this program answers every byte it
// receives with that byte exclusive-or 20h. The answer differs from what was sent, so a test that
// reads it back knows that it crossed the line both ways and was not echoed by the terminal.
// After the text "ring" it also sends, 500 ms later and on its own, the byte 02h with which a reader
// starts a frame, for the checks of the card-event watcher.
//
// Usage: nyq_pty_peer LINK SECONDS
// Creates the symbolic link LINK to the slave device once the pty is ready, and ends after SECONDS.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned char kAnswerMask = 0x20;
constexpr char kRingText[] = "ring";
constexpr unsigned char kFrameStart = 0x02;
constexpr auto kRingDelay = std::chrono::milliseconds(500);

// Finds the ring text in the byte stream, also when it arrives split over several reads.
class RingDetector {
  public:
    bool Feed(unsigned char byte) {
        if (byte == static_cast<unsigned char>(kRingText[matched])) {
            ++matched;
        } else {
            matched = byte == static_cast<unsigned char>(kRingText[0]) ? 1 : 0;
        }
        if (kRingText[matched] == '\0') {
            matched = 0;
            return true;
        }
        return false;
    }

  private:
    size_t matched = 0;
};

bool WriteAll(int fd, const unsigned char* data, ssize_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, data, static_cast<size_t>(length));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LINK SECONDS\n", argv[0]);
        return 2;
    }
    const char* linkPath = argv[1];
    const auto lifetime = std::chrono::seconds(std::atoi(argv[2]));

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pty");
        return 1;
    }
    const char* slaveName = ptsname(master);
    // Holding the slave open keeps the pty alive between the programs that open and close it: with
    // no slave open, reads on the master fail with EIO.
    const int slave = slaveName == nullptr ? -1 : open(slaveName, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        std::perror("slave");
        return 1;
    }
    termios raw{};
    if (tcgetattr(slave, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
    }
    unlink(linkPath);
    if (symlink(slaveName, linkPath) != 0) {
        std::perror("symlink");
        return 1;
    }
    std::printf("serving %s at %s\n", slaveName, linkPath);
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + lifetime;
    RingDetector ring;
    bool frameStartDue = false;
    Clock::time_point frameStartAt;
    unsigned char buffer[256];
    while (Clock::now() < end) {
        if (frameStartDue && Clock::now() >= frameStartAt) {
            frameStartDue = false;
            if (!WriteAll(master, &kFrameStart, 1)) {
                std::perror("write");
                return 1;
            }
        }
        pollfd input{master, POLLIN, 0};
        const int ready = poll(&input, 1, frameStartDue ? 10 : 100);
        if (ready == 0) {
            continue;
        }
        if (ready < 0 || (input.revents & POLLIN) == 0) {
            // A hang-up or an error would wake poll at once, over and over.
            usleep(100 * 1000);
            continue;
        }
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) {
            continue;
        }
        for (ssize_t i = 0; i < count; ++i) {
            if (ring.Feed(buffer[i])) {
                frameStartDue = true;
                frameStartAt = Clock::now() + kRingDelay;
            }
            buffer[i] = static_cast<unsigned char>(buffer[i] ^ kAnswerMask);
        }
        if (!WriteAll(master, buffer, count)) {
            std::perror("write");
            return 1;
        }
    }
    // The link may by now belong to a later peer: leave it to that one.
    char target[256] = {};
    const ssize_t targetLength = readlink(linkPath, target, sizeof target - 1);
    if (targetLength > 0 && std::strcmp(target, slaveName) == 0) {
        unlink(linkPath);
    }
    close(slave);
    close(master);
    return 0;
}
