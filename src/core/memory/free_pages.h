#pragma once
// malloc keeps the pages of what was freed for its next allocations; a step
// that frees a lot before it faults in a large buffer of its own hands them
// back first, so that the two never count together in the memory in use.
namespace velisk::memory {

// The free pages inside malloc's arenas go back to the system (glibc's
// malloc_trim); the memory in use is untouched. Elsewhere, nothing.
void return_free_heap_pages() noexcept;

}  // namespace velisk::memory
