// SPDX-License-Identifier: MIT
// One exchange with the reader runs under the session's command lock, so that exchanges on a session
// never interleave, and ends through one failure exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/reader_link.h"

namespace nyq::protocol {

// One command and its answer: builds the frame of `command` with `length` bytes of `data`, sends it,
// and accepts the answer into `answer` -- a fixed answer of `answerSize` bytes, or a variable one when
// `answerSize` is kVariableAnswer, its first read made up to `attempts` times. True for a good answer.
// A refusal records NYQ_ERR_NO_MEMORY or NYQ_ERR_BAD_RESPONSE as it stands for, a write that moved
// nothing NYQ_ERR_WRITE, a read that delivered nothing NYQ_ERR_READ.
bool ExchangeCommand(ReaderLink& link, uint8_t command, const uint8_t* data, size_t length, size_t answerSize,
                     int attempts, std::vector<uint8_t>* answer);

// Runs `step` (returning true on success) with the command lock held, waiting for it without a time
// limit; records NYQ_ERR_GENERAL and runs nothing when the lock cannot be taken. On a closing session
// nothing runs either, and the code is NYQ_ERR_NOT_READY, as the readiness test of a closed port gives
// it. The lock is released once `step` has returned, after everything it allocated is gone.
//
// A firmware download's progress callback runs on the thread that holds the command lock for the
// download, so the re-entrant lock would let an exchange from there in, and its frame (or a reset)
// would land in the middle of the transfer. Such an exchange counts as one that cannot have the lock.
template <typename Step>
bool WithCommandLock(ReaderLink& link, Step step) {
    if (link.IsInsideProgressCallback() || link.LockCommand() != 1) {
        link.SetError(link.IsClosing() ? NYQ_ERR_NOT_READY : NYQ_ERR_GENERAL);
        return false;
    }
    const bool succeeded = step();
    link.UnlockCommand();
    return succeeded;
}

// As WithCommandLock, with the common failure exit: a failed step that recorded no code of its own,
// and found none left by an earlier failure, leaves NYQ_ERR_GENERAL.
template <typename Step>
bool RunExchange(ReaderLink& link, Step step) {
    return WithCommandLock(link, [&] {
        if (step()) {
            return true;
        }
        link.SetGeneralErrorIfClear();
        return false;
    });
}

}  // namespace nyq::protocol
