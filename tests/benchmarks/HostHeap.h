// The memory of the Win32 benchmark program, and so of the reference host in it: blocks of up
// to 1 GB from pools of one size class each, which keep what is freed. Under Wine the C
// library's heap gives large blocks back to the system at once, so that every run of a large
// map pays a page fault for each 4 KB it writes again; and it grows slower with each block that
// it holds once many blocks of a few KB have been freed: a move in place of 10^4 objects of 100
// points took 3 s instead of 30 ms there, in the host calls alone, and ten times as many
// objects a hundred times as long. Those are costs of the reference host's allocations under
// Wine, not of the add-on's nor of a real host's; the add-on's own allocations, in the
// library, still come from the C library's heap.
#pragma once

namespace hostheap {

// From now on every block comes from the C library's heap. Call it first thing in main.
void UseSystemHeap();
bool UsingSystemHeap();

}  // namespace hostheap
