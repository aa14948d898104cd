#pragma once
// Bytes that must not outlive their use, such as a password. The buffer is its
// own: a move hands the pointer over and never copies the bytes (a short
// std::string would copy them into the new object and leave them behind in
// the old one), and it is overwritten with zeros before it is released.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace velisk {

// Overwrites with zeros in a way the compiler does not drop.
void wipe_bytes(void* data, std::size_t size);
// Overwrites the string's whole buffer, its spare capacity included, then empties it.
void wipe_string(std::string& s);

class SecretBuffer {
 public:
  SecretBuffer() = default;
  explicit SecretBuffer(std::string_view bytes);
  SecretBuffer(SecretBuffer&& other) noexcept : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}
  SecretBuffer& operator=(SecretBuffer&& other) noexcept;
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  ~SecretBuffer() { wipe(); }

  std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Zeros the bytes and releases them; the buffer is then empty.
  void wipe();

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

}  // namespace velisk
