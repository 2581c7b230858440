// Go's os/signal: signals delivered to subscribers instead of taking their default action.
// A subscriber names the signals it wants, or none for every signal that can be caught (all
// of 1 to 31 but SIGKILL, SIGSTOP and the fault signals SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP and SIGSYS, which stay the run time's). While anyone wants a signal, its
// default action does not happen; when the last one leaves, the signal's earlier action is
// back.
//
// Signals are caught by a handler that writes their number into a pipe; one watcher thread
// reads the pipe and hands each signal to every subscriber that wants it, which is why
// delivery must never block (a full receiver drops the signal, as in Go).
#pragma once

#include "golib/os/os.h"
#include "golib/runtime/chan.h"

#include <functional>
#include <vector>

namespace golib::signal {

// The subscription layer under Notify and Stop.
namespace detail {

using Deliver = std::function<void(os::Signal)>;

// Subscribes deliver to signals (every catchable one when empty); gives the subscription's
// number. deliver runs on the watcher thread and must not block.
int Subscribe(Deliver deliver, const std::vector<os::Signal>& signals);
// Ends a subscription: when it returns, its deliver is not called again.
void Unsubscribe(int id);

} // namespace detail

// Relays the signals (every catchable one when none are named) to ch, sending without
// blocking: a signal that finds ch full is dropped, so ch needs room (a buffer of 1 for one
// signal at a time). Calling Notify again with the same channel adds to its signals. A nil
// channel panics "os/signal: Notify using nil channel".
void Notify(const Chan<os::Signal>& ch, const std::vector<os::Signal>& signals = {});
// Ends every relay to ch: when Stop returns, ch receives no more signals.
void Stop(const Chan<os::Signal>& ch);

} // namespace golib::signal
