#pragma once
// UTF-8 validation with AVX2, for machines that have it (checked at run time).
#include <cstddef>

namespace velisk::text::detail {

// True when the CPU can run is_valid_utf8_avx2.
bool have_avx2();
// Same answer as the portable validator, 32 bytes per step whatever the text.
bool is_valid_utf8_avx2(const unsigned char* p, std::size_t n);

}  // namespace velisk::text::detail
