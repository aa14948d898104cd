#pragma once
// Cutting a whole text into records on the driver's threads, with the
// records of one thread's cut (split_records): each task cuts a stretch of
// lines as if a record began there, and the stretches are then joined in
// order, where a quoted cell over several lines may have taken the first
// lines of the next. A text of one stretch is cut as it reads.
#include <string_view>
#include <vector>

#include "core/pass/driver.h"
#include "core/split/records.h"

namespace velisk::pass {

// False, the records left incomplete, once the run's control says stop.
bool cut_records(std::string_view text, const split::SplitShape& split_shape, std::vector<split::SplitRecord>& out,
                 Driver& driver);

}  // namespace velisk::pass
