// SPDX-License-Identifier: MIT
// A Wine prefix's COM port pointed at nyq-sim's pty for the length of a run: Wine opens COMn through
// the symbolic link <prefix>/dosdevices/comn, which is made to name the pty and afterwards put back as
// it was (the earlier link, or none).
#pragma once

#include <string>
#include <vector>

namespace nyq::simtool {

class WinePortLink {
  public:
    WinePortLink() = default;
    WinePortLink(const WinePortLink&) = delete;
    WinePortLink& operator=(const WinePortLink&) = delete;
    ~WinePortLink();

    // Points comN of `prefix` at `target` when the prefix has a dosdevices folder; true when it did.
    // Nothing is made for a prefix that does not exist (yet).
    bool Link(const std::string& prefix, int portNumber, const std::string& target);

  private:
    std::string linkPath;
    std::string linkTarget;
    std::string previousTarget;
    bool hadLink = false;
};

// The prefix a run is to point at the pty: `given` (--wine-prefix), else $WINEPREFIX, else ~/.wine as
// Wine itself defaults, but that one only when `command` is Wine or a Windows program; "" for none.
// A Linux command's run then leaves the user's prefix alone.
std::string WinePrefixOfRun(const std::string& given, const std::vector<std::string>& command);

}  // namespace nyq::simtool
