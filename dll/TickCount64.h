// The 64-bit tick count inside the DLL: the static threads library of the compiler
// (winpthreads of mingw-w64 10) times its waits by KERNEL32!GetTickCount64, which Windows XP
// lacks. TickCount64.cpp answers that import within the DLL; this is its arithmetic.
#pragma once

#include <cstdint>

namespace objops {

// The milliseconds of a reading of the performance counter (QueryPerformanceCounter) that
// moves `frequency` times a second (QueryPerformanceFrequency). In whole seconds and the rest:
// counter × 1000 would overflow after 71 days at 3 GHz.
constexpr std::uint64_t CounterMilliseconds(std::uint64_t counter, std::uint64_t frequency) {
  return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

}  // namespace objops
