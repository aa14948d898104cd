#include "core/mapping/keyed_derivation.h"

#include <cstring>

namespace velisk {

KeyedStream::KeyedStream(const Seed& seed, std::string_view context) {
  blake3_hasher_init_keyed(&hasher_, seed.data());
  update_u32_le(static_cast<std::uint32_t>(context.size()));
  update(context.data(), context.size());
}

KeyedStream& KeyedStream::update(const void* data, std::size_t size) {
  blake3_hasher_update(&hasher_, data, size);
  return *this;
}

KeyedStream& KeyedStream::update_u32_le(std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  return update(b, 4);
}

void KeyedStream::read(std::uint8_t* out, std::size_t size) {
  // Whole blocks asked for while none is buffered come in one call, which
  // computes several blocks at once: the stream's bytes are the same.
  if (buffered_ == 0 && size >= buffer_.size()) {
    const std::size_t whole = size - size % buffer_.size();
    blake3_hasher_finalize_seek(&hasher_, position_, out, whole);
    position_ += whole;
    out += whole;
    size -= whole;
  }
  while (size > 0) {
    if (buffered_ == 0) {
      // The output comes in blocks of 64 bytes: fetch one at a time.
      blake3_hasher_finalize_seek(&hasher_, position_, buffer_.data(), buffer_.size());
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
