/*
 * Zeroes sensitive memory through OPENSSL_cleanse, the one routine behind string wiping and buffer
 * release.
 */
#include "core/mapping/secret_buffer.h"

#include <openssl/crypto.h>

#include <cstring>

namespace velisk {

void wipe_bytes(void* data, std::size_t size) {
  if (data && size) OPENSSL_cleanse(data, size);
}

void wipe_string(std::string& s) {
  // Longer earlier contents can linger past size().
  wipe_bytes(s.data(), s.capacity());
  s.clear();
}

SecretBuffer::SecretBuffer(std::string_view bytes) : size_(bytes.size()) {
  if (size_ == 0) return;
  data_ = std::make_unique_for_overwrite<std::uint8_t[]>(size_);
  std::memcpy(data_.get(), bytes.data(), size_);
}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
  // A self-move would otherwise wipe the bytes it keeps.
  if (this != &other) {
    wipe();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void SecretBuffer::wipe() {
  // Must precede reset(), which frees the memory.
  wipe_bytes(data_.get(), size_);
  data_.reset();
  size_ = 0;
}

}  // namespace velisk
