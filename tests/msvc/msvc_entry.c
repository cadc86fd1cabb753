// SPDX-License-Identifier: MIT
/*
 * The entry point of the MSVC-ABI host: it is linked without the MSVC C runtime's start-up code, so it
 * fetches the arguments from msvcrt.dll, runs the example's main and exits through msvcrt.dll (which
 * flushes the output). It also takes the address of every function the header declares, so that the
 * link proves NYQLib.lib resolves each of them as an MSVC caller names it.
 */
#include "NYQLib.h"

int __cdecl __getmainargs(int* argc, char*** argv, char*** environment, int expandWildcards, int* startInfo);
void __cdecl exit(int status);
int __cdecl printf(const char* format, ...);
int main(int argc, char** argv);

typedef void (*AnyFunction)(void);
/* Volatile, so that the compiler cannot fold the test below and drop the references. */
AnyFunction volatile everyExport[] = {
#include "every_export.inc"
};

void __cdecl NYQHostStart(void) {
    int argc = 0;
    char** argv = 0;
    char** environment = 0;
    int startInfo = 0;
    unsigned int i;
    for (i = 0; i < sizeof everyExport / sizeof everyExport[0]; ++i) {
        if (everyExport[i] == 0) {
            printf("export %u did not resolve\n", i);
            exit(1);
        }
    }
    printf("every one of the %u exports resolved through NYQLib.lib\n", i);
    __getmainargs(&argc, &argv, &environment, 0, &startInfo);
    exit(main(argc, argv));
}
