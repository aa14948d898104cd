#pragma once
// Commands known only to the harness: they stand in for what a user does in
// the window (choosing a path, answering a dialog, clicking a menu item).
#include <span>

#include "app/dispatcher.h"

namespace velisk::harness {

std::span<const CommandSpec> harness_commands();

}  // namespace velisk::harness
