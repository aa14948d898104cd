#pragma once
// The figures that share a run among threads, in one place. None of them
// changes what a run writes, only how fast it gets there; each says why it is
// what it is and what measured it (bench/side_by_side.sh's jobs, run on the
// 8-core machines the project is built on, or velisk_bench's cases).
#include <cstddef>
#include <cstdint>

namespace velisk::tuning {

// A task's share of a run: about this many bytes of records, values or keys.
// Small enough that 8 threads get even shares of a few MiB and a cancel is
// seen within one share; large enough that a task's set-up (its writer, its
// buffers) is a small part of its work. What the waves in flight hold (the
// tapes, the free-text logs and the parts of dozens of chunks) is about ten
// times their bytes of text: at 256 KiB it was a fifth of the peak of every
// rule at once. Set with side_by_side.sh a, c, d and dall.
inline constexpr std::uint64_t kChunkBytes = std::uint64_t{128} << 10;

// A task's share holds at most this many records too: what a chunk keeps
// from its recording to its appending (the calls to the table, their
// answers, its output) grows with its records, and the waves in flight hold
// dozens of chunks. Ten million 3-byte lines (side_by_side.sh lines) make
// 87,000 records of kChunkBytes; 2,048 keep the waves' memory a small part
// of the text's (peak 125 MiB with 4,096, 113 with 2,048, for a 29 MiB
// text), and lines of 128 bytes never meet the bound.
inline constexpr std::size_t kChunkRecords = 2048;

// Below this size a run stays on one thread: starting the threads, recording
// and replaying cost more than they save. Set with side_by_side.sh a and d
// on files of a few MiB.
inline constexpr std::uint64_t kThreadsFromBytes = std::uint64_t{4} << 20;

// The text's cut into records takes shares this many times a task's: it
// reads the bytes once and writes small records, so its work per byte is a
// fraction of the pass's. Set with side_by_side.sh lines (10 million short
// lines) and a.
inline constexpr std::uint64_t kCutShareChunks = 4;

// Chunks per thread in a wave of the recorded run: enough to even out the
// threads' shares, few enough that the buffers of the waves in flight stay
// small and are reused warm from wave to wave (memory touched for the first
// time costs more here than the work done in it). Set with side_by_side.sh
// a and c.
inline constexpr std::size_t kChunksPerThread = 2;

// The waves in flight at once: one recording, one being put to the table,
// one written again and one appended. The steps of the recorded run overlap
// in this ring, so it is their number, not a figure to tune.
inline constexpr std::size_t kWavesInFlight = 4;

// How far ahead of the table's answer the ordered step starts fetching what a
// call reads: the slots of the call this many calls ahead, then the strings
// they point to this many calls ahead. side_by_side.sh c (six detections,
// 100 MB): 1.55-1.95 s before the look-ahead, 0.99-1.27 s with 12 and 6.
inline constexpr std::size_t kSlotLookAhead = 12;
inline constexpr std::size_t kStringLookAhead = 6;

// The ordered step asks the run whether to go on once per this many calls:
// a cancel is heard within a few milliseconds of issuing.
inline constexpr std::size_t kIssueCallsPerCheck = 4096;

// A search over one long text asks the run whether to go on once per this
// many bytes of it, so that a cancel is heard inside a single record of a
// gigabyte while a check at every match costs a comparison. Set with
// velisk_bench's text-pass cases, against a run without checks.
inline constexpr std::size_t kLivenessStride = std::size_t{1} << 18;

// Restoring an answer is shared among threads from this size on, in pieces
// of about kChunkBytes cut at line feeds. Set with side_by_side.sh restore
// (velisk_bench's BM_ReidentifyFiles) on answers of a few MiB.
inline constexpr std::uint64_t kRestoreThreadsFromBytes = kThreadsFromBytes;

}  // namespace velisk::tuning
