#include "stack_probe.h"

#if defined(__i386__)
// Written in assembly so that nothing but the call itself moves the stack between the two readings:
// the stack pointer is saved in ESI (preserved across calls by both conventions), the two arguments
// are pushed, the function is called, and the distance back to the saved value is what it left.
asm(R"(
    .text
    .globl _ArgumentBytesRemovedByCallee
_ArgumentBytesRemovedByCallee:
    pushl %esi
    movl %esp, %esi
    movl 8(%esi), %eax
    pushl 16(%esi)
    pushl 12(%esi)
    call *%eax
    movl %esi, %eax
    subl %esp, %eax
    movl %esi, %esp
    negl %eax
    addl $8, %eax
    popl %esi
    ret
)");
#endif
