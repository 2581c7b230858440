// Cancellable contexts. A cancellable context registers with the nearest cancellable
// ancestor, which holds it weakly: cancelling the ancestor cancels it, and a context that
// goes away uncancelled leaves nothing behind but an expired entry.
#include "golib/context/context.h"

#include <mutex>
#include <unordered_map>

namespace golib::context {

// Builds trees of contexts in which a cancellation runs down to the cancellable descendants. A
// node owns its parent chain through shared pointers, while the weak entries pointing down avoid
// an ownership cycle. WithCancel first creates a node and then attaches it, and the returned
// function cancels it and removes its entry above. Each node's mutex guards its error and its
// child map.
const error Canceled = errors::New("context canceled");

namespace {

class cancel_node final : public detail::node, public std::enable_shared_from_this<cancel_node> {
public:
  explicit cancel_node(std::shared_ptr<const detail::node> parent)
      : detail::node(std::move(parent)), done_(MakeChan<Empty>()) {
    for (const detail::node* n = this->parent.get(); n; n = n->parent.get())
      if (auto* c = dynamic_cast<const cancel_node*>(n)) {
        up_ = const_cast<cancel_node*>(c)->shared_from_this();
        break;
      }
  }

  Chan<Empty> done() const override { return done_; }
  error err() const override {
    std::lock_guard<std::mutex> hold(mu_);
    return err_;
  }

  // Joins the nearest cancellable ancestor, or is cancelled at once if it already is.
  void attach() {
    // Kept apart from the constructor because weak_from_this() works only once a shared_ptr owns
    // the node.
    if (!up_)
      return;
    // Checking the ancestor's error and registering happen under one lock, so a concurrent cancel
    // either finds this entry or is noticed here.
    std::unique_lock<std::mutex> hold(up_->mu_);
    if (error e = up_->err_) {
      hold.unlock();
      cancel(false, e);
      return;
    }
    up_->children_[this] = weak_from_this();
  }

  void cancel(bool leave_parent, const error& why) {
    std::unordered_map<const cancel_node*, std::weak_ptr<cancel_node>> children;
    {
      std::lock_guard<std::mutex> hold(mu_);
      // Makes repeated cancels harmless: the first reason stays and the channel is closed once.
      if (err_)
        return;
      err_ = why;
      done_.Close();
      // Takes the children out so that they are cancelled without holding mu_.
      children.swap(children_);
    }
    for (auto& [key, weak] : children)
      if (auto child = weak.lock())
        child->cancel(false, why);
    // False when an ancestor cancels this node, since that ancestor has already emptied its map.
    if (leave_parent && up_) {
      std::lock_guard<std::mutex> hold(up_->mu_);
      up_->children_.erase(this);
    }
  }

private:
  mutable std::mutex mu_;
  error err_;
  Chan<Empty> done_;
  std::shared_ptr<cancel_node> up_;
  std::unordered_map<const cancel_node*, std::weak_ptr<cancel_node>> children_;
};

} // namespace

Context Background() {
  static const auto* root = new Context(std::make_shared<const detail::node>(nullptr));
  return *root;
}

Context TODO() {
  static const auto* root = new Context(std::make_shared<const detail::node>(nullptr));
  return *root;
}

WithCancelResult WithCancel(const Context& parent) {
  if (!parent)
    runtime::Panic("cannot create context from nil parent");
  auto c = std::make_shared<cancel_node>(parent.impl());
  c->attach();
  return {Context(c), [c] { c->cancel(true, Canceled); }};
}

Context with_value(const Context& parent, const void* key, std::shared_ptr<const void> value) {
  if (!parent)
    runtime::Panic("cannot create context from nil parent");
  return Context(std::make_shared<const detail::value_node>(parent.impl(), key, std::move(value)));
}

} // namespace golib::context
