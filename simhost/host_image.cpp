#include "host_image.h"

#include <cstddef>

// 55 8B EC 53 (push ebp; mov ebp, esp; push ebx) is what the game's 1.0
// executable has at 0x401000; the rest is zeros for the host process to fill.
__asm__(
    ".section .init,\"ax\"\n"
    ".globl _lumoraHostImage\n"
    "_lumoraHostImage:\n"
    ".byte 0x55, 0x8B, 0xEC, 0x53\n"
    ".space 0xCA0000 - 0x401000 - 4\n"
    ".text\n");

// SimExecuteHostCode stores the outcome at these offsets.
static_assert(offsetof(simhost::HostCallOutcome, st0) == 24);
static_assert(offsetof(simhost::HostCallOutcome, espShift) == 32);

// It keeps the stack pointer it calls from in a cell, so that it can measure
// where the code left the stack pointer and take its own frame back whatever
// the code did. The cell's previous value waits on the stack, for the
// execution this one may run inside.
__asm__(
    ".data\n"
    ".balign 4\n"
    "_simHostCallFrame:\n"
    ".long 0\n"
    ".text\n"
    ".globl _SimExecuteHostCode\n"
    "_SimExecuteHostCode:\n"
    ".intel_syntax noprefix\n"
    "    push ebp\n"
    "    push ebx\n"
    "    push esi\n"
    "    push edi\n"
    "    mov eax, [esp + 20]\n"  // address
    "    mov ecx, [esp + 24]\n"  // outcome
    "    mov edx, [esp + 28]\n"  // floatResult
    "    push dword ptr [_simHostCallFrame]\n"
    "    push edx\n"
    "    push ecx\n"
    "    push eax\n"
    "    mov [_simHostCallFrame], esp\n"
    "    mov ebx, 0xB0B0B0B0\n"
    "    mov esi, 0x51515151\n"
    "    mov edi, 0xD1D1D1D1\n"
    "    mov ebp, 0xEBEBEBEB\n"
    "    call [esp]\n"
    "    mov ecx, esp\n"
    "    sub ecx, [_simHostCallFrame]\n"
    "    mov esp, [_simHostCallFrame]\n"
    "    mov [esp], ecx\n"  // the address's slot now holds the shift
    "    mov ecx, [esp + 4]\n"
    "    mov [ecx], eax\n"
    "    mov [ecx + 4], edx\n"
    "    mov [ecx + 8], ebx\n"
    "    mov [ecx + 12], esi\n"
    "    mov [ecx + 16], edi\n"
    "    mov [ecx + 20], ebp\n"
    "    pop eax\n"
    "    mov [ecx + 32], eax\n"
    "    add esp, 4\n"
    "    pop edx\n"
    "    pop dword ptr [_simHostCallFrame]\n"
    "    test edx, edx\n"
    "    jz 1f\n"
    "    fstp qword ptr [ecx + 24]\n"
    "1:\n"
    "    pop edi\n"
    "    pop esi\n"
    "    pop ebx\n"
    "    pop ebp\n"
    "    ret\n"
    ".att_syntax prefix\n");
