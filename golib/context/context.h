// Go's context: cancellation signals and request-scoped values passed down a tree of
// contexts. Cancelling a context closes its Done channel (usable in Select), sets Err to
// Canceled and cancels every context derived from it. Background's Done is the nil
// channel, which never becomes ready.
//
//   auto [ctx, cancel] = context::WithCancel(context::Background());
//   static const context::Key<TraceInfo> traceKey;
//   ctx = context::WithValue(ctx, traceKey, info);
//   if (const TraceInfo* t = ctx.Value(traceKey)) ...
#pragma once

#include "golib/errors/errors.h"
#include "golib/runtime/chan.h"
#include "golib/runtime/panic.h"

#include <functional>
#include <memory>
#include <utility>

namespace golib::context {

extern const error Canceled; // "context canceled"

// A key of context values; keys are told apart by their address, as Go's unexported key
// types are by type.
template <typename T> class Key {
public:
  constexpr Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
};

namespace detail {
class node {
public:
  explicit node(std::shared_ptr<const node> parent) : parent(std::move(parent)) {}
  virtual ~node() = default;
  virtual Chan<Empty> done() const { return parent ? parent->done() : Chan<Empty>(); }
  virtual error err() const { return parent ? parent->err() : error(); }
  virtual const void* value(const void* key) const { return parent ? parent->value(key) : nullptr; }
  const std::shared_ptr<const node> parent;
};

class value_node final : public node {
public:
  value_node(std::shared_ptr<const node> parent, const void* key, std::shared_ptr<const void> v)
      : node(std::move(parent)), key_(key), v_(std::move(v)) {}
  const void* value(const void* key) const override {
    return key == key_ ? v_.get() : node::value(key);
  }

private:
  const void* key_;
  std::shared_ptr<const void> v_;
};
} // namespace detail

// A handle on a context; copies share it. The default handle is Go's nil Context: only a
// Context from Background, TODO or a With function may be used.
class Context {
public:
  Context() = default;
  explicit Context(std::shared_ptr<const detail::node> n) : n_(std::move(n)) {}

  Chan<Empty> Done() const { return get().done(); }
  // Nil until the context is cancelled; then Canceled.
  error Err() const { return get().err(); }
  // The value stored under key here or in an ancestor, or null.
  template <typename T> const T* Value(const Key<T>& key) const {
    return static_cast<const T*>(get().value(&key));
  }

  explicit operator bool() const { return n_ != nullptr; }
  const std::shared_ptr<const detail::node>& impl() const { return n_; }

private:
  const detail::node& get() const {
    if (!n_)
      runtime::Panic("runtime error: invalid memory address or nil pointer dereference");
    return *n_;
  }
  std::shared_ptr<const detail::node> n_;
};

// Cancels its context and those derived from it; later calls do nothing.
using CancelFunc = std::function<void()>;

Context Background();
Context TODO();

struct WithCancelResult {
  Context ctx;
  CancelFunc cancel;
};
WithCancelResult WithCancel(const Context& parent);

Context with_value(const Context& parent, const void* key, std::shared_ptr<const void> value);
template <typename T> Context WithValue(const Context& parent, const Key<T>& key, T value) {
  return with_value(parent, &key, std::make_shared<const T>(std::move(value)));
}

} // namespace golib::context
