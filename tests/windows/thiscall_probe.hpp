// Calls a slot of an instance's table the way code from another compiler
// does, in machine code rather than through this compiler's idea of thiscall:
// the arguments pushed right to left, the instance in ECX, a stack aligned to
// four bytes only, and a look at how much of the stack the slot gave back.
#pragma once

#include <cstdint>

namespace win_test {

struct ProbedCall {
    std::uint32_t result;   // EAX after the call
    std::int32_t leftBytes; // bytes of arguments the slot left on the stack
};

ProbedCall probeSlot(void* instance, int slot, const std::uint32_t* args, int count);

} // namespace win_test
