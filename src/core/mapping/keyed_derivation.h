#pragma once
// Keyed derivations from a table's seed: BLAKE3 in keyed-hash mode, the input
// framed as the context's byte length (32-bit little-endian), the context, the
// data; the extendable output read as a stream.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "blake3.h"

namespace velisk {

using Seed = std::array<std::uint8_t, 32>;

class KeyedStream {
 public:
  KeyedStream(const Seed& seed, std::string_view context);

  KeyedStream& update(const void* data, std::size_t size);
  KeyedStream& update_byte(std::uint8_t b) { return update(&b, 1); }
  KeyedStream& update_u32_le(std::uint32_t v);

  // The next `size` bytes of the output stream; the first call ends the input.
  void read(std::uint8_t* out, std::size_t size);

 private:
  // Writes output block `counter` (64 bytes) into `out`.
  void output_block(std::uint64_t counter, std::uint8_t* out);

  // Most inputs (an address, an octet's prefix) fit in one block: BLAKE3 then
  // makes a single compression per output block, done here from the block
  // kept, without setting up the hasher. A longer input goes to the hasher.
  Seed seed_;
  std::array<std::uint8_t, 64> block_{};  // the input while it fits, zeros after it
  std::size_t block_len_ = 0;
  bool hashing_ = false;  // the input outgrew block_ and went to hasher_
  blake3_hasher hasher_;
  std::uint64_t position_ = 0;             // of the stream, for the next read
  std::array<std::uint8_t, 64> buffer_{};  // one output block
  std::size_t buffered_ = 0;               // bytes of buffer_ not read yet, at its end
};

}  // namespace velisk
