// SPDX-License-Identifier: MIT
#include "stack_probe.h"

#if defined(__i386__)
// Written in assembly so that nothing but the call itself moves the stack between the two readings:
// the stack pointer is saved in ESI and the count in EDI (both preserved across calls by either
// convention), the arguments are pushed last first, the function is called, and what it left of
// them on the stack is taken from what was pushed.
asm(R"(
    .text
    .globl _ArgumentBytesRemovedByCallee
_ArgumentBytesRemovedByCallee:
    pushl %esi
    pushl %edi
    movl %esp, %esi
    movl 12(%esi), %eax
    movl 16(%esi), %edx
    movl 20(%esi), %ecx
    movl %ecx, %edi
1:
    testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%edx,%ecx,4)
    jmp 1b
2:
    call *%eax
    movl %esi, %eax
    subl %esp, %eax
    leal (,%edi,4), %ecx
    subl %eax, %ecx
    movl %ecx, %eax
    movl %esi, %esp
    popl %edi
    popl %esi
    ret
)");
#endif
