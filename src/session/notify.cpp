// The card-event watcher. Not built yet: registration is refused.
#include "session/nyq_session.h"

namespace nyq {

bool CNYQ::StartNotify(CardEventCallback /*cardCallback*/, NYQParam /*param*/) {
    return false;
}

void CNYQ::StopNotify() {}

void CNYQ::NotifyThreadEntry(void* session) {
    static_cast<CNYQ*>(session)->NotifyLoop();
}

void CNYQ::NotifyLoop() {}

}  // namespace nyq
