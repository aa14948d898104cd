#pragma once
// Cutting a whole text into records on several threads, with the records of
// one thread's cut (split_records): each task cuts a stretch of lines as if a
// record began there, and the stretches are then joined in order, where a
// quoted cell over several lines may have taken the first lines of the next.
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/engine/task_runner.h"
#include "core/split/records.h"

namespace velisk::pass {

// False, the records left incomplete, once `stop` is set or `waiting` sets it.
// `cut` counts the bytes of the text cut so far, for the progress `waiting` reports.
bool cut_records(std::string_view text, const split::SplitSpec& split_spec, std::vector<split::SplitRecord>& out,
                 engine::TaskRunner& runner, const std::atomic<bool>& stop, const std::function<void()>& waiting,
                 std::atomic<std::uint64_t>& cut);

}  // namespace velisk::pass
