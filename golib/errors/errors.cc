// The errors package: plain messages, unwrapping, Is, Join.
#include "golib/errors/errors.h"

namespace golib {

// By default an error wraps nothing, which is where the walks of Is and As end.
std::vector<error> ErrorValue::Unwraps() const {
  return {};
}

// With this default, errors::Is matches the error only through ==.
bool ErrorValue::Is(const error&) const {
  return false;
}

namespace errors {
namespace {

// SameValue is not overridden, so two messages with equal texts stay different errors.
class errorString final : public ErrorValue {
public:
  explicit errorString(std::string text) : text_(std::move(text)) {}
  std::string Error() const override { return text_; }

private:
  std::string text_;
};

class joinError final : public ErrorValue {
public:
  explicit joinError(std::vector<error> errs) : errs_(std::move(errs)) {}
  std::string Error() const override {
    std::string text;
    // The newline goes before each text but the first, so there is none at the end.
    for (size_t i = 0; i < errs_.size(); ++i) {
      if (i)
        text += '\n';
      text += errs_[i].Error();
    }
    return text;
  }
  std::string_view TypeName() const override { return "*errors.joinError"; }
  std::vector<error> Unwraps() const override { return errs_; }

private:
  std::vector<error> errs_;
};

} // namespace

error New(std::string text) {
  return MakeError<errorString>(std::move(text));
}

error Unwrap(const error& err) {
  if (!err)
    return nullptr;
  std::vector<error> inner = err.get()->Unwraps();
  return inner.size() == 1 ? inner[0] : nullptr;
}

bool Is(const error& err, const error& target) {
  // This must come before err.get() is used: a nil matches only another nil.
  if (!err || !target)
    return err == target;
  // The error itself is asked before anything it wraps.
  if (err == target || err.get()->Is(target))
    return true;
  for (const error& inner : err.get()->Unwraps())
    if (Is(inner, target))
      return true;
  return false;
}

error Join(const std::vector<error>& errs) {
  std::vector<error> kept;
  // Nils are dropped here, so joinError never prints a "<nil>" line.
  for (const error& e : errs)
    if (e)
      kept.push_back(e);
  if (kept.empty())
    return nullptr;
  return MakeError<joinError>(std::move(kept));
}

} // namespace errors
} // namespace golib
