#pragma once
// A value or an error, without exceptions: every fallible operation returns one.
#include <utility>
#include <variant>

namespace velisk {

// Built by a constructor rather than as an aggregate, so that `Err{e}` and
// `Err(e)` deduce E on every compiler, not only those with aggregate deduction.
template <class E>
struct Err {
  explicit Err(E e) : error(std::move(e)) {}
  E error;
};

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
  Result(Err<F> e) : v_(std::in_place_index<1>, std::move(e.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  E& error() & { return std::get<1>(v_); }
  const E& error() const& { return std::get<1>(v_); }
  E&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, E> v_;
};

// Result of an operation that yields nothing on success.
struct Unit {};
template <class E>
using Status = Result<Unit, E>;
inline constexpr Unit ok_unit{};

}  // namespace velisk
