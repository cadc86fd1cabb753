// SPDX-License-Identifier: MIT
// The symbolic links nyq-sim points at its pty (serve's PATH, a Wine prefix's comN): what a name holds
// before nyq-sim touches it, and the link made in one step. Only a symbolic link is ever replaced, so
// that a file or a device node the user named by mistake is left as it was.
#pragma once

#include <string>

namespace nyq::simtool {

struct ExistingName {
    enum class Kind { kNothing, kLink, kOther };
    Kind kind = Kind::kNothing;
    std::string target;  // a link's target
    int error = 0;       // what the look-up failed with, for kOther
};

// What `path` names, without following a link.
ExistingName LookAt(const std::string& path);

// Points `path` at `target`: a link made beside it under a name of this process's own and renamed over
// it, so that `path` is never missing on the way, a failure leaves it as it was, and runs side by side
// share no temporary name. Whatever `path` names is replaced: the caller has looked first. False, with
// errno set, when the link cannot be made.
bool PlaceLink(const std::string& path, const std::string& target);

// True when a link's target is a pseudo-terminal slave, as nyq-sim's own links are.
bool NamesPseudoTerminal(const std::string& target);

}  // namespace nyq::simtool
