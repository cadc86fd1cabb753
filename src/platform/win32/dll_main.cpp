// The DLL's entry point. Loading and unloading do no work: every session is created by NYQOpen and
// released by NYQClose, so there is nothing to set up per process or per thread.
#include "platform/win32/win32_api.h"

extern "C" nyq::platform::win32::BOOL __stdcall DllMain(nyq::platform::win32::HINSTANCE /*instance*/,
                                                        nyq::platform::win32::DWORD /*reason*/,
                                                        void* /*reserved*/) {
    return nyq::platform::win32::kTrue;
}
