#pragma once
// Commands known only to the harness: they stand in for what a user does in
// the window (choosing a path, answering a dialog, clicking a menu item).
#include <span>

#include "app/dispatcher.h"

namespace velisk::harness {

std::span<const CommandSpec> harness_commands();
// The program's commands, anonymize with the harness's hold on its progress
// and its redo counts kept for __run_redo_counts.
std::span<const CommandSpec> product_commands();

}  // namespace velisk::harness
