// Go-style error values: the predeclared `error` type of the Go family and the errors
// package (New, Is, As, Unwrap, Join). An error is a shared, immutable value; a null one
// is Go's nil. Error types derive from ErrorValue and say what they wrap and what they
// are equivalent to, which is what errors::Is and errors::As walk.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace golib {

class error;

// The interface of error types. TypeName is the Go-style name that %T prints.
class ErrorValue {
public:
  virtual ~ErrorValue() = default;
  virtual std::string Error() const = 0;
  virtual std::string_view TypeName() const { return "*errors.errorString"; }
  // The errors this one wraps: none, one (Unwrap() error) or several (Unwrap() []error).
  virtual std::vector<error> Unwraps() const;
  // An error may declare itself equivalent to a target (as Errno does for ErrNotExist).
  virtual bool Is(const error& target) const;
  // Value comparison for error types compared by value (Errno); others compare by identity.
  virtual bool SameValue(const ErrorValue&) const { return false; }
};

class error {
public:
  error() = default;
  error(std::nullptr_t) {}
  explicit error(std::shared_ptr<const ErrorValue> value) : value_(std::move(value)) {}

  explicit operator bool() const { return value_ != nullptr; }
  std::string Error() const { return value_ ? value_->Error() : "<nil>"; }
  const ErrorValue* get() const { return value_.get(); }
  const std::shared_ptr<const ErrorValue>& shared() const { return value_; }

  // Go's == on interface values: identity, or value equality for value-compared types.
  friend bool operator==(const error& a, const error& b) {
    if (a.value_ == b.value_)
      return true;
    if (!a.value_ || !b.value_)
      return false;
    const ErrorValue& x = *a.value_;
    const ErrorValue& y = *b.value_;
    return typeid(x) == typeid(y) && x.SameValue(y);
  }

private:
  std::shared_ptr<const ErrorValue> value_;
};

// A value and an error, as Go functions return them: `auto [n, err] = strconv::Atoi(s);`.
template <typename T> struct Result {
  T value;
  error err;
};

// Makes an error of type T from its constructor's arguments.
template <typename T, typename... Args> error MakeError(Args&&... args) {
  return error(std::make_shared<const T>(std::forward<Args>(args)...));
}

namespace errors {

// A plain message (Go's *errors.errorString); each call makes a distinct value.
error New(std::string text);

// The single wrapped error, or nil (errors that wrap several give nil, as in Go).
error Unwrap(const error& err);

// Whether err or anything it wraps, depth first, equals target or declares itself as it.
bool Is(const error& err, const error& target);

// Finds the first error of type T in err's tree; *target keeps it alive.
template <typename T> bool As(const error& err, std::shared_ptr<const T>* target) {
  if (!err)
    return false;
  if (auto p = std::dynamic_pointer_cast<const T>(err.shared())) {
    *target = std::move(p);
    return true;
  }
  for (const error& inner : err.get()->Unwraps())
    if (As(inner, target))
      return true;
  return false;
}

// Joins the non-nil errors, their texts one per line; nil when there are none.
error Join(const std::vector<error>& errs);

} // namespace errors
} // namespace golib
