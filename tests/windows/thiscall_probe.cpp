#include "tests/windows/thiscall_probe.hpp"

#if !defined(__i386__)
#error "the probe is 32-bit x86 machine code"
#endif

// std::uint32_t orxCallThiscall(void* function, void* instance,
//                               const std::uint32_t* args, std::int32_t count,
//                               std::int32_t* leftBytes)
// At the call ESP lies 4 bytes past a 16-byte boundary, whatever the count:
// a slot that counts on more alignment than 32-bit Windows promises shows it.
asm(R"(
    .text
    .globl _orxCallThiscall
_orxCallThiscall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    andl $-16, %esp
    movl $3, %edx
    subl 20(%ebp), %edx
    andl $3, %edx
    shll $2, %edx
    subl %edx, %esp
    movl %esp, %ebx
    movl 16(%ebp), %esi
    movl 20(%ebp), %eax
1:  testl %eax, %eax
    jz 2f
    decl %eax
    pushl (%esi,%eax,4)
    jmp 1b
2:  movl 12(%ebp), %ecx
    call *8(%ebp)
    movl %ebx, %ecx
    subl %esp, %ecx
    movl 24(%ebp), %edx
    movl %ecx, (%edx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

extern "C" std::uint32_t orxCallThiscall(void* function, void* instance, const std::uint32_t* args,
                                         std::int32_t count, std::int32_t* leftBytes);

namespace win_test {

ProbedCall probeSlot(void* instance, int slot, const std::uint32_t* args, int count) {
    void* const* table = *static_cast<void* const* const*>(instance);
    ProbedCall call{};
    call.result = orxCallThiscall(table[slot], instance, args, count, &call.leftBytes);
    return call;
}

} // namespace win_test
