#pragma once
// Gives memory that nothing holds any more back to the system. A run frees
// hundreds of MiB of lists and tables on many threads; malloc keeps what was
// freed in each thread's arena, and the big-block keeper keeps whole blocks
// for the next run, so that without these calls the process stays at its
// highest size for as long as it lives.
namespace velisk {

// After a run or a restoring: the free pages of malloc's arenas go back,
// the kept big blocks stay for the next run.
void return_run_memory() noexcept;

// After documents are closed or the table is emptied: the kept big blocks
// and the caches of the run threads go back too, since no run may come for
// a long time.
void return_idle_memory() noexcept;

}  // namespace velisk
