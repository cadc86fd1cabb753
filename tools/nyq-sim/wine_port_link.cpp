#include "wine_port_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nyq::simtool {

WinePortLink::~WinePortLink() {
    if (linkPath.empty()) {
        return;
    }
    (void)unlink(linkPath.c_str());
    if (hadLink && symlink(previousTarget.c_str(), linkPath.c_str()) != 0) {
        std::fprintf(stderr, "nyq-sim: cannot put back %s -> %s: %s\n", linkPath.c_str(),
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
    char previous[4096] = {};
    const ssize_t length = readlink(path.c_str(), previous, sizeof previous - 1);
    struct stat existing {};
    if (length < 0 && lstat(path.c_str(), &existing) == 0) {
        // Something other than a link: not ours to replace.
        std::fprintf(stderr, "nyq-sim: %s is no symbolic link; Wine's COM%d is left alone\n", path.c_str(),
                     portNumber);
        return false;
    }
    // Made beside it and renamed over it, so that a failure leaves the earlier link as it was.
    const std::string fresh = path + ".nyq-sim";
    (void)unlink(fresh.c_str());
    if (symlink(target.c_str(), fresh.c_str()) != 0 || rename(fresh.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "nyq-sim: cannot link %s: %s\n", path.c_str(), std::strerror(errno));
        (void)unlink(fresh.c_str());
        return false;
    }
    linkPath = path;
    hadLink = length > 0;
    previousTarget.assign(previous, length > 0 ? static_cast<size_t>(length) : 0);
    return true;
}

std::string DefaultWinePrefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix != nullptr && *prefix != '\0') {
        return prefix;
    }
    const char* home = std::getenv("HOME");
    return home != nullptr ? std::string(home) + "/.wine" : std::string();
}

}  // namespace nyq::simtool
