#pragma once
// A file descriptor that closes itself. Move-only: exactly one owner closes it.
namespace velisk::posix {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes ownership; a negative value holds nothing (as ::open's failure).
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { (void)close(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() noexcept;
  // Closes now: 0, or the errno of a failed close for callers that must know
  // (a deferred write error shows there). The descriptor is gone either way,
  // as Linux frees it even when close fails; EINTR counts as closed.
  int close() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace velisk::posix
