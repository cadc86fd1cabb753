// SPDX-License-Identifier: MIT
#include "wine_port_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "symbolic_link.h"

namespace nyq::simtool {
namespace {

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// wine, wine64, wine-stable and the like, or a program whose name ends in .exe (started through
// binfmt_misc). A Windows program started some other way (a script) needs --wine-prefix or
// $WINEPREFIX.
bool RunsUnderWine(const std::vector<std::string>& command) {
    if (command.empty()) {
        return false;
    }
    const std::string program = LowerCase(command.front().substr(command.front().rfind('/') + 1));
    const std::string suffix = ".exe";
    return program == "wine" || program == "wine64" || program.rfind("wine-", 0) == 0 ||
           (program.size() > suffix.size() &&
            program.compare(program.size() - suffix.size(), suffix.size(), suffix) == 0);
}

}  // namespace

WinePortLink::~WinePortLink() {
    if (linkPath.empty()) {
        return;
    }
    // A run that started later on the same port may have pointed the link at its own pty: it is that
    // run's to put back.
    const ExistingName now = LookAt(linkPath);
    if (now.kind != ExistingName::Kind::kLink || now.target != linkTarget) {
        return;
    }
    const bool putBack = hadLink ? PlaceLink(linkPath, previousTarget) : unlink(linkPath.c_str()) == 0;
    if (!putBack) {
        std::fprintf(stderr, "nyq-sim: cannot put back %s%s%s: %s\n", linkPath.c_str(), hadLink ? " -> " : "",
                     previousTarget.c_str(), std::strerror(errno));
    }
}

bool WinePortLink::Link(const std::string& prefix, int portNumber, const std::string& target) {
    const std::string devices = prefix + "/dosdevices";
    struct stat folder {};
    if (prefix.empty() || stat(devices.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        return false;
    }
    const std::string path = devices + "/com" + std::to_string(portNumber);
    const ExistingName existing = LookAt(path);
    if (existing.kind == ExistingName::Kind::kOther) {
        std::fprintf(stderr, "nyq-sim: %s is no symbolic link; Wine's COM%d is left alone\n", path.c_str(),
                     portNumber);
        return false;
    }
    // Renamed over the earlier link, so that a failure leaves it as it was.
    if (!PlaceLink(path, target)) {
        std::fprintf(stderr, "nyq-sim: cannot link %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    linkPath = path;
    linkTarget = target;
    hadLink = existing.kind == ExistingName::Kind::kLink;
    previousTarget = existing.target;
    return true;
}

std::string WinePrefixOfRun(const std::string& given, const std::vector<std::string>& command) {
    if (!given.empty()) {
        return given;
    }
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix != nullptr && *prefix != '\0') {
        return prefix;
    }
    const char* home = std::getenv("HOME");
    return home != nullptr && RunsUnderWine(command) ? std::string(home) + "/.wine" : std::string();
}

}  // namespace nyq::simtool
