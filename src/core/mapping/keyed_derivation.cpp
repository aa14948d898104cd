#include "core/mapping/keyed_derivation.h"

#include <bit>
#include <cstring>

// The library's compression function, which its hasher calls for each block.
extern "C" {
#include "blake3_impl.h"
}

namespace velisk {

KeyedStream::KeyedStream(const Seed& seed, std::string_view context) : seed_(seed) {
  update_u32_le(static_cast<std::uint32_t>(context.size()));
  update(context.data(), context.size());
}

KeyedStream& KeyedStream::update(const void* data, std::size_t size) {
  if (!hashing_ && size <= block_.size() - block_len_) {
    if (size > 0) std::memcpy(block_.data() + block_len_, data, size);
    block_len_ += size;
    return *this;
  }
  if (!hashing_) {
    blake3_hasher_init_keyed(&hasher_, seed_.data());
    blake3_hasher_update(&hasher_, block_.data(), block_len_);
    hashing_ = true;
  }
  blake3_hasher_update(&hasher_, data, size);
  return *this;
}

KeyedStream& KeyedStream::update_u32_le(std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  return update(b, 4);
}

void KeyedStream::output_block(std::uint64_t counter, std::uint8_t* out) {
  if (hashing_) {
    blake3_hasher_finalize_seek(&hasher_, counter * buffer_.size(), out, buffer_.size());
    return;
  }
  // The only block of the only chunk, keyed, at the root: what the hasher
  // would compress for this input, with the key as its chaining value.
  std::uint32_t key[8];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(key, seed_.data(), sizeof key);
  } else {
    for (std::size_t i = 0; i < 8; ++i)
      key[i] = static_cast<std::uint32_t>(seed_[4 * i]) | (static_cast<std::uint32_t>(seed_[4 * i + 1]) << 8) |
               (static_cast<std::uint32_t>(seed_[4 * i + 2]) << 16) |
               (static_cast<std::uint32_t>(seed_[4 * i + 3]) << 24);
  }
  blake3_compress_xof(key, block_.data(), static_cast<std::uint8_t>(block_len_), counter,
                      static_cast<std::uint8_t>(CHUNK_START | CHUNK_END | ROOT | KEYED_HASH), out);
}

void KeyedStream::read(std::uint8_t* out, std::size_t size) {
  // Whole blocks asked for while none is buffered come in one call, which
  // computes several blocks at once: the stream's bytes are the same.
  if (hashing_ && buffered_ == 0 && size >= buffer_.size()) {
    const std::size_t whole = size - size % buffer_.size();
    blake3_hasher_finalize_seek(&hasher_, position_, out, whole);
    position_ += whole;
    out += whole;
    size -= whole;
  }
  while (size > 0) {
    if (buffered_ == 0) {
      // The output comes in blocks of 64 bytes: one at a time; a whole one
      // asked for goes straight to `out`.
      if (size >= buffer_.size()) {
        output_block(position_ / buffer_.size(), out);
        position_ += buffer_.size();
        out += buffer_.size();
        size -= buffer_.size();
        continue;
      }
      output_block(position_ / buffer_.size(), buffer_.data());
      position_ += buffer_.size();
      buffered_ = buffer_.size();
    }
    const std::size_t n = size < buffered_ ? size : buffered_;
    std::memcpy(out, buffer_.data() + (buffer_.size() - buffered_), n);
    buffered_ -= n;
    out += n;
    size -= n;
  }
}

}  // namespace velisk
