#pragma once
// A field that tells a missing key (absent) from a JSON null (null) and from a value.
#include <optional>
#include <utility>

namespace quorvel::api::json {

template <class T>
class Nullable {
 public:
  using value_type = T;

  Nullable() = default;  // absent
  Nullable(T value) : value_(std::move(value)) {}
  static Nullable null() {
    Nullable n;
    n.null_ = true;
    return n;
  }

  bool is_absent() const { return !null_ && !value_; }
  bool is_null() const { return null_; }
  bool has_value() const { return value_.has_value(); }

  // The value, or nullptr when absent or null: every consumer reads those two alike.
  const T* get() const { return value_ ? &*value_ : nullptr; }
  T* get() { return value_ ? &*value_ : nullptr; }
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  std::optional<T> to_optional() const { return value_; }

  void set_null() {
    value_.reset();
    null_ = true;
  }
  template <class... Args>
  T& emplace(Args&&... args) {
    null_ = false;
    return value_.emplace(std::forward<Args>(args)...);
  }

  bool operator==(const Nullable&) const = default;

 private:
  std::optional<T> value_;
  bool null_ = false;
};

}  // namespace quorvel::api::json
