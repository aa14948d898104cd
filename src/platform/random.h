#pragma once
// The system's random generator.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/result.h"

namespace velisk::platform {

// Fills `out` from getrandom, falling back to /dev/urandom; the error text
// describes the generator's failure.
Status<std::string> fill_random(std::span<std::uint8_t> out);

// The same with the system call switched off and the device named: lets tests
// reach the fallback and its failure.
Status<std::string> fill_random_from(std::span<std::uint8_t> out, bool use_getrandom, const char* device);

}  // namespace velisk::platform
