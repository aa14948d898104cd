#pragma once
// The product's commands: every name the page may call, with where its body runs.
#include <span>

#include "app/command.h"

namespace velisk::commands {

std::span<const CommandSpec> command_table();

}  // namespace velisk::commands
