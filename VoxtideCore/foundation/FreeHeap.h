#pragma once

// Hands the pages the allocator holds free, in every thread's arena, back to the system.
// The allocator keeps what a burst of work freed for the next one and returns only the
// tail of each arena; after a one-off burst (a large listing decoded on a worker thread,
// say) that is memory the process holds for nothing. Walks every arena: for the end of a
// large piece of work, not for every small one. Safe on any thread.
void returnFreeHeapToSystem() noexcept;
