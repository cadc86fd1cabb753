// The configuration-word exports: each checks its handle and runs one exchange on the session.
#include "NYQLib.h"
#include "protocol/config_word.h"
#include "session/reader_open.h"

extern "C" {

int NYQ_API NYQGetconfigureWordRS232(NYQHandle reader, unsigned char* word) {
    nyq::CNYQ* session = nyq::FromHandle(reader);
    if (session == nullptr) {
        return 0;
    }
    return nyq::protocol::ReadConfigWord(*session, word) ? 1 : 0;
}

int NYQ_API NYQSetconfigureWordRS232(NYQHandle reader, const unsigned char* word) {
    nyq::CNYQ* session = nyq::FromHandle(reader);
    if (session == nullptr) {
        return 0;
    }
    return nyq::protocol::WriteConfigWord(*session, word) ? 1 : 0;
}

}  // extern "C"
