// SPDX-License-Identifier: MIT
/* A host program as an integrator writes it against an installed NYQLib, built once through
 * find_package and once through pkg-config. It calls the library without a reader: the version, an
 * LRC, a refused port name and the code for a null handle. */
#include <stdio.h>

#include "NYQLib.h"

int main(void) {
    int major = -1;
    int minor = -1;
    if (!NYQGetVersion(&major, &minor) || major != NYQ_VERSION_MAJOR || minor != NYQ_VERSION_MINOR) {
        fprintf(stderr, "consumer: the library reports version %d.%d, the header %d.%d\n", major, minor,
                NYQ_VERSION_MAJOR, NYQ_VERSION_MINOR);
        return 1;
    }
    const unsigned char frame[] = {0x02, 0x05, 0x00, 0x00};
    if (NYQCalculateLRC(frame, (int)sizeof frame) != 0x07) {
        fprintf(stderr, "consumer: wrong LRC\n");
        return 1;
    }
    if (NYQOpen("COM11", 9600, NYQ_PARITY_NONE, 1000) != NULL || NYQGetLastError(NULL) != NYQ_ERR_NOT_READY) {
        fprintf(stderr, "consumer: COM11 opened or a null handle gave another code than 5\n");
        return 1;
    }
    printf("consumer: NYQLib %d.%d works\n", major, minor);
    return 0;
}
