#pragma once
// The system's random generator.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/util/result.h"

namespace velisk::platform {

// Fills `out` from getrandom, falling back to /dev/urandom; the error text
// describes the generator's failure.
Status<std::string> fill_random(std::span<std::uint8_t> out);

}  // namespace velisk::platform
