#pragma once
// The program's memory holds every original value of the mapping table: a
// crash must not write it to a core file (nor hand it to the system's crash
// collector), and no other process of the user may read it through ptrace.

namespace velisk::platform {

// Turns core dumps off for this process (and what it starts); true when both
// the limit and the flag took.
bool disable_core_dumps() noexcept;

}  // namespace velisk::platform
