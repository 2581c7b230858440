// The C++ library's debug-mode support: iterator bookkeeping under the mutex pool, and the
// report of a failed debug-mode check. Built without the C++ library's headers: only the C
// library, the mutex pool, the run-time core's demangler and exception machinery are used.
#include "runtime/cxx/debug.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// A variable of the C library: non-zero while the process has a single thread, in which case the
// atomic operations below can be skipped.
extern "C" char __libc_single_threaded;

namespace abi {
// Returns a malloc'ed text that the caller frees, and sets the status to 0 on success.
extern "C" char* __cxa_demangle(const char* mangled, char* buffer, size_t* length, int* status);
}

namespace __olm_cxx {

__concurrence_lock_error::~__concurrence_lock_error() throw() {}
__concurrence_unlock_error::~__concurrence_unlock_error() throw() {}

// The text is a literal, so asking for it allocates nothing and cannot fail.
char const* __concurrence_lock_error::what() const throw() {
  return "__olm_cxx::__concurrence_lock_error";
}

char const* __concurrence_unlock_error::what() const throw() {
  return "__olm_cxx::__concurrence_unlock_error";
}

void __throw_concurrence_lock_error() {
  throw __concurrence_lock_error();
}

} // namespace __olm_cxx

namespace {

using __olm_debug::_Safe_iterator_base;
using __olm_debug::_Safe_sequence_base;
using __olm_debug::_Safe_unordered_container_base;

// Holds a pool mutex for a scope.
class scoped_lock {
public:
  // If locking throws, the object was never constructed, so its destructor does not unlock a mutex
  // that was not taken.
  explicit scoped_lock(__olm_cxx::__mutex& m) : mutex_(m) { mutex_.lock(); }
  // Destructors are noexcept by default; noexcept(false) lets an error thrown by unlock reach the
  // caller instead of ending the program.
  ~scoped_lock() noexcept(false) { mutex_.unlock(); }
  // A copy would unlock the same mutex a second time.
  scoped_lock(const scoped_lock&) = delete;
  scoped_lock& operator=(const scoped_lock&) = delete;

private:
  __olm_cxx::__mutex& mutex_;
};

// The pool mutex of a container: bits 3 to 6 of its address.
__olm_cxx::__mutex& mutex_of(const void* container) {
  // The address 0x1048 shifted right by 3 is 0x209, whose low four bits give mutex 9. Containers
  // 128 bytes apart fall on the same mutex, so two different containers may share one, which
  // with_both_locked has to allow for.
  return __olm_internal::get_mutex(
      static_cast<unsigned char>((reinterpret_cast<uintptr_t>(container) >> 3) & 0xf));
}

bool multi_threaded() {
  return __libc_single_threaded == 0;
}

// Unlinks `it` from the list whose head is `*head` when it is there, and from its
// neighbours; the iterator's own links are left as they are.
void unlink(_Safe_iterator_base*& head, _Safe_iterator_base* it) {
  // Just the head moves here. It must be done while the iterator's own next link is still intact,
  // that is, before _M_reset.
  if (it == head)
    head = it->_M_next;
}

// Joins the neighbours to each other. Both ends may be missing: a lone iterator changes nothing
// here, and its list is emptied by unlink moving the head.
void unlink_neighbours(_Safe_iterator_base* it) {
  if (it->_M_prior)
    it->_M_prior->_M_next = it->_M_next;
  if (it->_M_next)
    it->_M_next->_M_prior = it->_M_prior;
}

// The caller holds the container's mutex. The iterator's prior link is not written, so it has to
// be null already, as _M_reset leaves it.
void push_front(_Safe_iterator_base*& head, _Safe_iterator_base* it) {
  it->_M_next = head;
  if (head)
    head->_M_prior = it;
  head = it;
}

// Works without unlinking one by one, since the whole list goes: every iterator is reset and then
// the head is cleared.
void reset_all(_Safe_iterator_base*& head) {
  for (_Safe_iterator_base* it = head; it;) {
    // Read before the reset, which sets the link to null.
    _Safe_iterator_base* next = it->_M_next;
    it->_M_reset();
    it = next;
  }
  head = 0;
}

// The head is taken by value because _M_detach_single updates the container's own head itself; the
// walk just needs to save the next link before each removal.
void detach_singular(_Safe_iterator_base* head) {
  for (_Safe_iterator_base* it = head; it;) {
    _Safe_iterator_base* next = it->_M_next;
    if (it->_M_singular())
      it->_M_detach_single();
    it = next;
  }
}

// Used after lists have changed hands: the links are still right, but the iterators still name the
// container they came from.
void point_all(_Safe_iterator_base* head, const _Safe_sequence_base* owner) {
  for (_Safe_iterator_base* it = head; it; it = it->_M_next)
    it->_M_sequence = owner;
}

// A local replacement for the library's swap, whose header is not included here.
template <typename T> void exchange(T& a, T& b) {
  T t = a;
  a = b;
  b = t;
}

// Runs `body` holding the mutexes of both containers: one lock when they share a mutex,
// else the mutex at the lower address first; released in the opposite order.
template <typename Body> void with_both_locked(const void* a, const void* b, Body body) {
  __olm_cxx::__mutex& ma = mutex_of(a);
  __olm_cxx::__mutex& mb = mutex_of(b);
  // Covers a container swapped with itself as well as two containers that map to one mutex; taking
  // that mutex twice would block the thread on itself.
  if (&ma == &mb) {
    scoped_lock lock(ma);
    body();
    return;
  }
  // The order depends on the mutexes and not on the arguments, so two threads swapping the same
  // pair in opposite directions take the locks in one order and cannot wait for each other.
  bool a_first = reinterpret_cast<uintptr_t>(&ma) < reinterpret_cast<uintptr_t>(&mb);
  __olm_cxx::__mutex& first = a_first ? ma : mb;
  __olm_cxx::__mutex& second = a_first ? mb : ma;
  // Local objects are destroyed in reverse, so the second mutex is released before the first.
  scoped_lock lock1(first);
  scoped_lock lock2(second);
  body();
}

// The steps every kind of iterator shares. Attaching: leave the old owner first (`leave`),
// then record the new one and its version and `link` into its list; a null owner only
// clears the version.
template <typename Leave, typename Link>
void attach_to(_Safe_iterator_base* it, const _Safe_sequence_base* owner, Leave leave, Link link) {
  // Has to come first: leaving finds the old list through the links and the owner field, which the
  // steps below overwrite.
  leave();
  if (owner) {
    it->_M_sequence = owner;
    // Equal versions make the iterator valid; it turns singular as soon as the owner's version
    // moves on.
    it->_M_version = owner->_M_version;
    link();
  } else {
    // The owner field needs no store, as leaving has already made it null.
    it->_M_version = 0;
  }
}

// Detaching under the owner's mutex, which is only known once the owner is read.
template <typename Unlink> void detach_locked(_Safe_iterator_base* it, Unlink unlink) {
  // The acquire load pairs with the release fence in _M_reset: a thread that reads null here also
  // sees the unlinking that came before it. With one thread a plain read is enough.
  const _Safe_sequence_base* seq =
      multi_threaded() ? __atomic_load_n(&it->_M_sequence, __ATOMIC_ACQUIRE) : it->_M_sequence;
  // A null owner means that the iterator is in no list, so there is no mutex to take.
  if (!seq)
    return;
  scoped_lock lock(mutex_of(seq));
  // The owner may have let the iterator go between the read above and the lock, so the callback
  // tests the owner field again, now under the mutex.
  unlink();
}

} // namespace

namespace __olm_debug {

// Containers.

void _Safe_sequence_base::_M_detach_all() const {
  // The container's mutex is held for the whole walk, so no iterator can join or leave either list
  // meanwhile.
  scoped_lock lock(_M_get_mutex());
  reset_all(_M_iterators);
  reset_all(_M_const_iterators);
}

void _Safe_sequence_base::_M_detach_all() {
  // The cast picks the const overload; without it the function would call itself without end. The
  // other non-const forms of this class work the same way.
  static_cast<const _Safe_sequence_base*>(this)->_M_detach_all();
}

// Drops the iterators whose version differs from the container's and keeps the valid ones linked.
void _Safe_sequence_base::_M_detach_singular() const {
  scoped_lock lock(_M_get_mutex());
  detach_singular(_M_iterators);
  detach_singular(_M_const_iterators);
}

void _Safe_sequence_base::_M_detach_singular() {
  static_cast<const _Safe_sequence_base*>(this)->_M_detach_singular();
}

// Makes every attached iterator valid again by giving it the container's present version; none is
// unlinked.
void _Safe_sequence_base::_M_revalidate_singular() const {
  scoped_lock lock(_M_get_mutex());
  for (_Safe_iterator_base* it = _M_iterators; it; it = it->_M_next)
    it->_M_version = _M_version;
  for (_Safe_iterator_base* it = _M_const_iterators; it; it = it->_M_next)
    it->_M_version = _M_version;
}

void _Safe_sequence_base::_M_revalidate_singular() {
  static_cast<const _Safe_sequence_base*>(this)->_M_revalidate_singular();
}

void _Safe_sequence_base::_M_swap(const _Safe_sequence_base& x) const {
  // The version travels with its lists, so an iterator is as valid or as singular after the swap
  // as it was before. Then the owner fields, which still name the old containers, are set right in
  // all four lists.
  with_both_locked(this, &x, [&] {
    exchange(_M_iterators, x._M_iterators);
    exchange(_M_const_iterators, x._M_const_iterators);
    exchange(_M_version, x._M_version);
    point_all(_M_iterators, this);
    point_all(_M_const_iterators, this);
    point_all(x._M_iterators, &x);
    point_all(x._M_const_iterators, &x);
  });
}

void _Safe_sequence_base::_M_swap(_Safe_sequence_base& x) {
  static_cast<const _Safe_sequence_base*>(this)->_M_swap(x);
}

// Derived from the address alone, so a container keeps its mutex for life and needs no field for
// it.
__olm_cxx::__mutex& _Safe_sequence_base::_M_get_mutex() const throw() {
  return mutex_of(this);
}

__olm_cxx::__mutex& _Safe_sequence_base::_M_get_mutex() throw() {
  return static_cast<const _Safe_sequence_base*>(this)->_M_get_mutex();
}

// Takes the mutex and hands over to the _single form; that form takes no lock and is meant for a
// caller that already holds it.
void _Safe_sequence_base::_M_attach(_Safe_iterator_base* it, bool constant) const {
  scoped_lock lock(_M_get_mutex());
  _M_attach_single(it, constant);
}

void _Safe_sequence_base::_M_attach_single(_Safe_iterator_base* it, bool constant) const throw() {
  push_front(constant ? _M_const_iterators : _M_iterators, it);
}

void _Safe_sequence_base::_M_detach(_Safe_iterator_base* it) const {
  scoped_lock lock(_M_get_mutex());
  _M_detach_single(it);
}

// The iterator does not record which list it is in, so both heads are tried; unlink does nothing
// to a head that is another iterator. The iterator's own fields are left for _M_reset.
void _Safe_sequence_base::_M_detach_single(_Safe_iterator_base* it) const throw() {
  unlink(_M_const_iterators, it);
  unlink(_M_iterators, it);
  unlink_neighbours(it);
}

// Iterators.

void _Safe_iterator_base::_M_attach(const _Safe_sequence_base* seq, bool constant) {
  // Each step takes the mutex of its own container, the old owner's to leave and the new one's to
  // join, and the two are never held together.
  attach_to(
      this, seq, [&] { _M_detach(); }, [&] { seq->_M_attach(this, constant); });
}

void _Safe_iterator_base::_M_attach(_Safe_sequence_base* seq, bool constant) {
  _M_attach(static_cast<const _Safe_sequence_base*>(seq), constant);
}

void _Safe_iterator_base::_M_attach_single(const _Safe_sequence_base* seq, bool constant) throw() {
  // Neither step locks, so the caller must hold the mutex of the old owner, if there is one, as
  // well as that of the new.
  attach_to(
      this, seq, [&] { _M_detach_single(); }, [&] { seq->_M_attach_single(this, constant); });
}

void _Safe_iterator_base::_M_attach_single(_Safe_sequence_base* seq, bool constant) throw() {
  _M_attach_single(static_cast<const _Safe_sequence_base*>(seq), constant);
}

void _Safe_iterator_base::_M_detach() {
  detach_locked(this, [&] { _M_detach_single(); });
}

// Needs the owner's mutex held when other threads may use the container. The container unlinks
// first, as that reads the links the reset then clears; a second call finds a null owner and does
// nothing.
void _Safe_iterator_base::_M_detach_single() throw() {
  if (_M_sequence) {
    _M_sequence->_M_detach_single(this);
    _M_reset();
  }
}

void _Safe_iterator_base::_M_reset() throw() {
  // The fence keeps the list changes ahead of the null store below, for a thread that sees this
  // null without taking the mutex.
  if (multi_threaded())
    __atomic_thread_fence(__ATOMIC_RELEASE);
  // The version is left as it was; with a null owner _M_singular is true whatever the version
  // says.
  _M_sequence = 0;
  _M_prior = 0;
  _M_next = 0;
}

bool _Safe_iterator_base::_M_singular() const throw() {
  // An iterator made at version 3 is singular once its container is at version 4, even though it
  // is still linked. The null test must come first, as the version is read through the owner.
  return !_M_sequence || _M_version != _M_sequence->_M_version;
}

bool _Safe_iterator_base::_M_can_compare(const _Safe_iterator_base& x) const throw() {
  // Two iterators without an owner compare as matching here, null being equal to null; whether
  // they are singular is a separate question.
  return _M_sequence == x._M_sequence;
}

__olm_cxx::__mutex& _Safe_iterator_base::_M_get_mutex() throw() {
  // Meaningful while the iterator is attached: the mutex is worked out from the owner's address.
  return mutex_of(_M_sequence);
}

// Unordered containers and their local iterators.

void _Safe_unordered_container_base::_M_attach_local(_Safe_iterator_base* it, bool constant) const {
  scoped_lock lock(_M_get_mutex());
  _M_attach_local_single(it, constant);
}

// Local iterators live in two lists of their own, apart from those of the base class, and have to
// be removed through the matching detach function. The mutex must be held.
void _Safe_unordered_container_base::_M_attach_local_single(_Safe_iterator_base* it,
                                                            bool constant) const throw() {
  push_front(constant ? _M_const_local_iterators : _M_local_iterators, it);
}

void _Safe_unordered_container_base::_M_detach_local(_Safe_iterator_base* it) const {
  scoped_lock lock(_M_get_mutex());
  _M_detach_local_single(it);
}

void _Safe_unordered_container_base::_M_detach_local_single(_Safe_iterator_base* it) const throw() {
  // As for ordinary iterators, both heads are tried because the list is not known.
  unlink(_M_const_local_iterators, it);
  unlink(_M_local_iterators, it);
  unlink_neighbours(it);
}

// Covers the two lists of the base class and the two local ones under one lock; leaving out the
// local ones would keep iterators tied to a container that may be going away.
void _Safe_unordered_container_base::_M_detach_all() const {
  scoped_lock lock(_M_get_mutex());
  reset_all(_M_iterators);
  reset_all(_M_const_iterators);
  reset_all(_M_local_iterators);
  reset_all(_M_const_local_iterators);
}

void _Safe_unordered_container_base::_M_detach_all() {
  static_cast<const _Safe_unordered_container_base*>(this)->_M_detach_all();
}

void _Safe_unordered_container_base::_M_swap(const _Safe_unordered_container_base& x) const {
  // Repeats the steps of the base class for four lists instead of calling them, so that all lists
  // and the version change hands under one hold of the mutexes.
  with_both_locked(this, &x, [&] {
    exchange(_M_iterators, x._M_iterators);
    exchange(_M_const_iterators, x._M_const_iterators);
    exchange(_M_local_iterators, x._M_local_iterators);
    exchange(_M_const_local_iterators, x._M_const_local_iterators);
    exchange(_M_version, x._M_version);
    point_all(_M_iterators, this);
    point_all(_M_const_iterators, this);
    point_all(_M_local_iterators, this);
    point_all(_M_const_local_iterators, this);
    point_all(x._M_iterators, &x);
    point_all(x._M_const_iterators, &x);
    point_all(x._M_local_iterators, &x);
    point_all(x._M_const_local_iterators, &x);
  });
}

void _Safe_unordered_container_base::_M_swap(_Safe_unordered_container_base& x) {
  static_cast<const _Safe_unordered_container_base*>(this)->_M_swap(x);
}

// The stored owner has the base type. The cast is valid because local iterators are attached as
// belonging to an unordered container.
static const _Safe_unordered_container_base* local_owner(const _Safe_iterator_base* it) {
  return static_cast<const _Safe_unordered_container_base*>(it->_M_sequence);
}

void _Safe_local_iterator_base::_M_attach(const _Safe_unordered_container_base* cont,
                                          bool constant) {
  attach_to(
      this, cont, [&] { _M_detach(); }, [&] { cont->_M_attach_local(this, constant); });
}

void _Safe_local_iterator_base::_M_attach(_Safe_sequence_base* seq, bool constant) {
  // The caller must pass the base part of an unordered container; the cast does not check it.
  _M_attach(static_cast<const _Safe_unordered_container_base*>(seq), constant);
}

// The form for a caller that already holds the mutex, built from the same steps as _M_attach.
void _Safe_local_iterator_base::_M_attach_single(const _Safe_unordered_container_base* cont,
                                                 bool constant) throw() {
  attach_to(
      this, cont, [&] { _M_detach_single(); },
      [&] { cont->_M_attach_local_single(this, constant); });
}

void _Safe_local_iterator_base::_M_attach_single(_Safe_sequence_base* seq, bool constant) throw() {
  _M_attach_single(static_cast<const _Safe_unordered_container_base*>(seq), constant);
}

void _Safe_local_iterator_base::_M_detach() {
  detach_locked(this, [&] { _M_detach_single(); });
}

void _Safe_local_iterator_base::_M_detach_single() throw() {
  if (_M_sequence) {
    // Goes to the local lists; the detach of the base iterator would look at the heads of the
    // ordinary lists, and a local iterator at the front of its list would stay there as head.
    local_owner(this)->_M_detach_local_single(this);
    _M_reset();
  }
}

} // namespace __olm_debug

// The report of a failed check.

namespace __olm_debug {

// Indexed directly by the message id, so the order of the entries must follow that enumeration.
// "%1.name;" asks for a field of the first parameter and "%3;" for the value of the third, as read
// by print_string. The texts carry no final full stop, since _M_error adds it.
const char* const _S_debug_messages[] = {
    "function requires a valid iterator range [%1.name;, %2.name;)",
    "attempt to insert into container with a singular iterator",
    "attempt to insert into container with an iterator from a different container",
    "attempt to erase from container with a %2.state; iterator",
    "attempt to erase from container with an iterator from a different container",
    "attempt to subscript container with out-of-bounds index %2;, but container only holds %3; "
    "elements",
    "attempt to access an element in an empty container",
    "elements in iterator range [%1.name;, %2.name;) are not partitioned by the value %3;",
    "elements in iterator range [%1.name;, %2.name;) are not partitioned by the predicate %3; "
    "and value %4;",
    "elements in iterator range [%1.name;, %2.name;) are not sorted",
    "elements in iterator range [%1.name;, %2.name;) are not sorted according to the predicate "
    "%3;",
    "elements in iterator range [%1.name;, %2.name;) do not form a heap",
    "elements in iterator range [%1.name;, %2.name;) do not form a heap with respect to the "
    "predicate %3;",
    "attempt to write through a singular bitset reference",
    "attempt to read from a singular bitset reference",
    "attempt to flip a singular bitset reference",
    "attempt to splice a list into itself",
    "attempt to splice lists with unequal allocators",
    "attempt to splice elements referenced by a %1.state; iterator",
    "attempt to splice an iterator from a different container",
    "splice destination %1.name; occurs within source range [%2.name;, %3.name;)",
    "attempt to initialize an iterator that will immediately become singular",
    "attempt to copy-construct an iterator from a singular iterator",
    "attempt to construct a constant iterator from a singular mutable iterator",
    "attempt to copy from a singular iterator",
    "attempt to dereference a %1.state; iterator",
    "attempt to increment a %1.state; iterator",
    "attempt to decrement a %1.state; iterator",
    "attempt to subscript a %1.state; iterator %2; step from its current position, which falls "
    "outside its dereferenceable range",
    "attempt to advance a %1.state; iterator %2; steps, which falls outside its valid range",
    "attempt to retreat a %1.state; iterator %2; steps, which falls outside its valid range",
    "attempt to compare a %1.state; iterator to a %2.state; iterator",
    "attempt to compare iterators from different sequences",
    "attempt to order a %1.state; iterator to a %2.state; iterator",
    "attempt to order iterators from different sequences",
    "attempt to compute the difference between a %1.state; iterator to a %2.state; iterator",
    "attempt to compute the different between two iterators from different sequences",
    "attempt to dereference an end-of-stream istream_iterator",
    "attempt to increment an end-of-stream istream_iterator",
    "attempt to output via an ostream_iterator with no associated stream",
    "attempt to dereference an end-of-stream istreambuf_iterator (this is a Olm extension)",
    "attempt to increment an end-of-stream istreambuf_iterator",
    "attempt to insert into container after an end iterator",
    "attempt to erase from container after a %2.state; iterator not followed by a "
    "dereferenceable one",
    "function requires a valid iterator range (%2.name;, %3.name;), \"%2.name;\" shall be before "
    "and not equal to \"%3.name;\"",
    "attempt to compare local iterators from different unordered container buckets",
    "function requires a non-empty iterator range [%1.name;, %2.name;)",
    "attempt to self move assign",
    "attempt to access container with out-of-bounds bucket index %2;, container only holds %3; "
    "buckets",
    "load factor shall be positive",
    "allocators must be equal",
    "attempt to insert with an iterator range [%1.name;, %2.name;) from this container",
    "comparison doesn't meet irreflexive requirements, assert(!(a < a))",
};

} // namespace __olm_debug

namespace {

using __olm_debug::_Error_formatter;
typedef _Error_formatter::_Parameter Parameter;

// Indexed by an iterator's state; entry 0 doubles as the answer for values out of range. The calls
// pass the length 10 as a number, so it has to change together with this table.
const char* const state_names[] = {"<unknown state>",
                                   "singular",
                                   "dereferenceable (start-of-sequence)",
                                   "dereferenceable",
                                   "past-the-end",
                                   "before-begin",
                                   "dereferenceable (start-of-reverse-sequence)",
                                   "dereferenceable (reverse)",
                                   "past-the-reverse-end",
                                   "singular (value-initialized)"};

const char* const constness_names[] = {"<unknown constness>", "constant", "mutable"};

const char* name_in(const char* const* names, size_t count, int index) {
  // A bad index falls back to entry 0, so a damaged state of 12 prints "<unknown state>" instead
  // of reading past the table.
  return index >= 0 && static_cast<size_t>(index) < count ? names[index] : names[0];
}

// Where the report stands on the current line of standard error.
struct PrintContext {
  // The line width that wrapping aims at; _M_error leaves wrapping off when it is 0.
  size_t max_length;
  size_t column; // 1 at the start of a line
  // While true, lines are not indented. _M_error sets it again before each heading that should
  // stand at the left edge.
  bool first_line;
  bool wordwrap;
};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Writes without touching the context, so a caller must bring the column up to date itself.
void put(const char* text, size_t length) {
  fwrite(text, 1, length, stderr);
}

// Writes one word: a line end first when it would pass the line's end, four blanks at the
// start of every line but the first.
void print_word(PrintContext& ctx, const char* word, ptrdiff_t count = -1) {
  // Without a count the word runs to its terminator.
  size_t length = count >= 0 ? static_cast<size_t>(count) : strlen(word);
  if (length == 0)
    return;
  // A leading line end is written before any wrapping or indenting, and it leaves first_line
  // alone. So "\nObjects ..." gives an empty line and then an unindented heading if first_line was
  // set.
  if (word[0] == '\n') {
    put("\n", 1);
    ctx.column = 1;
    ++word;
    if (--length == 0)
      return;
  }
  // A trailing blank is not counted when deciding whether to wrap. With a width of 78 at column
  // 70, "iterator " has 8 visible characters, 70 + 8 reaches 78, and the word goes to the next
  // line. A word as long as the whole line stays put at column 1.
  size_t visible = is_space(word[length - 1]) ? length - 1 : length;
  // A line end made by wrapping starts a continuation line (indented like every line after
  // the first). At the start of a line another line end gains nothing, so at most one is
  // written.
  if (ctx.wordwrap && visible > 0 && ctx.column + visible >= ctx.max_length &&
      !(visible >= ctx.max_length && ctx.column == 1)) {
    put("\n", 1);
    ctx.column = 1;
    ctx.first_line = false;
  }
  if (ctx.column == 1 && !ctx.first_line) {
    put("    ", 4);
    ctx.column += 4;
  }
  put(word, length);
  // A word that ends its line makes the next one a continuation line, which will be indented.
  if (word[length - 1] == '\n') {
    ctx.first_line = false;
    ctx.column = 1;
  } else {
    ctx.column += length;
  }
}

// Writes a text one word at a time, a word ending after each white-space character.
void print_words(PrintContext& ctx, const char* text) {
  const char* start = text;
  for (const char* p = text; *p; ++p)
    if (is_space(*p)) {
      print_word(ctx, start, p + 1 - start);
      start = p + 1;
    }
  // The rest after the last white space; print_word ignores it when it is empty.
  print_word(ctx, start);
}

// Removes every "__", and "cxx1998::" directly after one.
char* clean_name(const char* name) {
  // Cleaning only removes characters, so a buffer as long as the name is enough. The caller frees
  // it, and falls back to the raw name when the allocation fails.
  size_t n = strlen(name);
  char* out = static_cast<char*>(malloc(n + 1));
  if (!out)
    return 0;
  char* o = out;
  for (const char* p = name; *p;) {
    if (p[0] == '_' && p[1] == '_') {
      p += 2;
      // Tested right after the underscores are skipped: "std::__cxx1998::vector" becomes
      // "std::vector", while "__first" becomes "first".
      if (strncmp(p, "cxx1998::", 9) == 0)
        p += 9;
      continue;
    }
    *o++ = *p++;
  }
  *o = 0;
  return out;
}

void print_cleaned(PrintContext& ctx, const char* name, bool by_words) {
  char* cleaned = clean_name(name);
  const char* text = cleaned ? cleaned : name;
  // By words, a long signature can be wrapped at its blanks; otherwise the name is one word and is
  // never broken inside.
  if (by_words)
    print_words(ctx, text);
  else
    print_word(ctx, text);
  free(cleaned);
}

void print_quoted_name(PrintContext& ctx, const char* name) {
  char* cleaned = clean_name(name);
  const char* text = cleaned ? cleaned : name;
  size_t n = strlen(text);
  // Room for two quotes, a blank and the terminator.
  char* quoted = static_cast<char*>(malloc(n + 4));
  if (quoted) {
    quoted[0] = '"';
    memcpy(quoted + 1, text, n);
    // The three bytes are the closing quote, the blank and the literal's terminator.
    memcpy(quoted + 1 + n, "\" ", 3);
    print_word(ctx, quoted);
  }
  free(quoted);
  free(cleaned);
}

// A type's name: its demangled stored name, cleaned; the stored name when it does not
// demangle.
void print_type(PrintContext& ctx, const std::type_info* type, const char* unknown) {
  if (!type) {
    print_word(ctx, unknown);
    return;
  }
  int status = 0;
  // With no buffer passed in, the demangler allocates the result, which is freed below; free
  // accepts the null of a failure.
  char* demangled = abi::__cxa_demangle(type->name(), 0, 0, &status);
  if (status == 0 && demangled)
    print_cleaned(ctx, demangled, false);
  else
    print_word(ctx, type->name());
  free(demangled);
}

void print_address(PrintContext& ctx, const char* format, const void* address) {
  // Large enough for an address with the short texts that the callers put around %p; snprintf cuts
  // anything longer.
  char buf[64];
  snprintf(buf, sizeof buf, format, address);
  print_word(ctx, buf);
}

// Declared ahead because print_value and print_string call each other.
void print_string(PrintContext& ctx, const char* text, const Parameter* params, size_t count);

// "%N.field;": one field of a parameter.
void print_field(PrintContext& ctx, const Parameter& p, const char* field) {
  // Set by the "name" branches and printed once at the end, so names are cleaned in one place. A
  // null name or an unknown field prints nothing.
  const char* name = 0;
  switch (p._M_kind) {
  case _Error_formatter::__iterator: {
    const auto& it = p._M_variant._M_iterator;
    if (strcmp(field, "name") == 0)
      name = it._M_name;
    else if (strcmp(field, "type") == 0)
      print_type(ctx, it._M_type, "<unknown type>");
    else if (strcmp(field, "address") == 0)
      print_address(ctx, "%p", it._M_address);
    else if (strcmp(field, "constness") == 0)
      print_word(ctx, name_in(constness_names, 3, it._M_constness));
    else if (strcmp(field, "state") == 0)
      print_word(ctx, name_in(state_names, 10, it._M_state));
    else if (strcmp(field, "sequence") == 0)
      print_address(ctx, "%p", it._M_sequence);
    else if (strcmp(field, "seq_type") == 0)
      print_type(ctx, it._M_seq_type, "<unknown seq_type>");
    break;
  }
  case _Error_formatter::__sequence:
  case _Error_formatter::__instance: {
    // Both kinds offer the same three fields here, so one block serves them.
    const auto& in = p._M_kind == _Error_formatter::__sequence ? p._M_variant._M_sequence
                                                               : p._M_variant._M_instance;
    if (strcmp(field, "name") == 0)
      name = in._M_name;
    else if (strcmp(field, "type") == 0)
      print_type(ctx, in._M_type, "<unknown type>");
    else if (strcmp(field, "address") == 0)
      print_address(ctx, "%p", in._M_address);
    break;
  }
  case _Error_formatter::__integer:
    if (strcmp(field, "name") == 0)
      name = p._M_variant._M_integer._M_name;
    break;
  case _Error_formatter::__string:
    if (strcmp(field, "name") == 0)
      name = p._M_variant._M_string._M_name;
    break;
  case _Error_formatter::__iterator_value_type:
    if (strcmp(field, "name") == 0)
      name = p._M_variant._M_iterator_value_type._M_name;
    else if (strcmp(field, "type") == 0)
      print_type(ctx, p._M_variant._M_iterator_value_type._M_type, "<unknown type>");
    break;
  default:
    break;
  }
  if (name)
    print_cleaned(ctx, name, false);
}

// "%N;": the value of a parameter.
void print_value(PrintContext& ctx, const Parameter& p, const Parameter* params, size_t count) {
  // Integers and texts have a value; a reference such as "%1;" to another kind of parameter prints
  // nothing.
  if (p._M_kind == _Error_formatter::__integer) {
    char buf[32];
    snprintf(buf, sizeof buf, "%ld", p._M_variant._M_integer._M_value);
    print_word(ctx, buf);
  } else if (p._M_kind == _Error_formatter::__string && p._M_variant._M_string._M_value) {
    // The text goes through print_string again, so references inside it are expanded with the same
    // parameters.
    print_string(ctx, p._M_variant._M_string._M_value, params, count);
  }
}

// A message with its parameter references expanded, one word at a time.
void print_string(PrintContext& ctx, const char* text, const Parameter* params, size_t count) {
  // `start` marks the text not yet written and `p` the reading position; each branch that writes
  // moves `start` up to `p`. For "a %1.state; iterator" with state 1 it writes "a ", then
  // "singular", then " " and "iterator".
  const char* start = text;
  const char* p = text;
  while (*p) {
    if (is_space(*p)) {
      ++p;
      print_word(ctx, start, p - start);
      start = p;
      continue;
    }
    if (p[0] != '%') {
      ++p;
      continue;
    }
    // "50%% of" writes "50%" and goes on after the second sign.
    if (p[1] == '%') {
      print_word(ctx, start, p + 1 - start); // the pending text and one '%'
      p += 2;
      start = p;
      continue;
    }
    // A sign without a digit after it is ordinary text and stays in the pending word.
    if (p[1] < '0' || p[1] > '9') {
      ++p;
      continue;
    }
    // The text before the reference must go out first, or the parameter would be printed ahead of
    // it.
    print_word(ctx, start, p - start);
    // One digit is read, which limits a message to nine parameters.
    size_t index = static_cast<size_t>(p[1] - '0');
    p += 2;
    // References count from 1. "%0" or a number beyond the parameters given is skipped in the text
    // and prints nothing.
    const Parameter* param = index >= 1 && index <= count ? &params[index - 1] : 0;
    if (*p == '.') {
      // Sixteen characters and a terminator, more than the longest field name that print_field
      // knows. A longer name is cut, but the scan still runs on to its ';'.
      char field[17];
      size_t n = 0;
      for (++p; *p && *p != ';'; ++p)
        if (n < 16)
          field[n++] = *p;
      field[n] = 0;
      // At the end of the text there is no ';' to step over, and moving on would pass the
      // terminator.
      if (*p == ';')
        ++p;
      if (param)
        print_field(ctx, *param, field);
    } else {
      if (*p)
        ++p; // the ';'
      if (param)
        print_value(ctx, *param, params, count);
    }
    start = p;
  }
  // Writes what follows the last blank or reference; the caller adds the closing full stop.
  print_word(ctx, start, p - start);
}

// The head of an instance: its quoted name, its address and its type; the closing form ends
// the type line and the block.
void print_instance_head(PrintContext& ctx, const _Error_formatter::_Instance& in, bool close) {
  if (in._M_name)
    print_quoted_name(ctx, in._M_name);
  print_address(ctx, "@ %p {\n", in._M_address);
  if (in._M_type) {
    print_word(ctx, "  type = ");
    print_type(ctx, in._M_type, "<unknown type>");
    // The open form stops after the type so that print_description can add "(mutable iterator)" on
    // the same line.
    if (close)
      print_word(ctx, ";\n");
  }
  if (close)
    print_word(ctx, "}\n");
}

void print_description(PrintContext& ctx, const Parameter& p) {
  switch (p._M_kind) {
  case _Error_formatter::__iterator: {
    const auto& it = p._M_variant._M_iterator;
    print_word(ctx, "iterator ");
    // An iterator is not an _Instance, so the three shared fields are copied into a temporary one
    // to use the common head.
    _Error_formatter::_Instance head;
    head._M_name = it._M_name;
    head._M_type = it._M_type;
    head._M_address = it._M_address;
    print_instance_head(ctx, head, false);
    if (it._M_type) {
      // Constness 0 and, below, state 0 mean unknown and are left out instead of being printed as
      // such.
      if (it._M_constness != 0) {
        print_word(ctx, " (");
        print_word(ctx, name_in(constness_names, 3, it._M_constness));
        print_word(ctx, " iterator)");
      }
      print_word(ctx, ";\n");
    }
    if (it._M_state != 0) {
      print_word(ctx, "  state = ");
      print_word(ctx, name_in(state_names, 10, it._M_state));
      print_word(ctx, ";\n");
    }
    // An iterator without a sequence gets no such line; with one, the type is optional and the
    // address ends the line.
    if (it._M_sequence) {
      print_word(ctx, "  references sequence ");
      if (it._M_seq_type) {
        print_word(ctx, "with type '");
        print_type(ctx, it._M_seq_type, "<unknown seq_type>");
        print_word(ctx, "' ");
      }
      print_address(ctx, "@ %p\n", it._M_sequence);
    }
    print_word(ctx, "}\n");
    break;
  }
  case _Error_formatter::__sequence:
    print_word(ctx, "sequence ");
    print_instance_head(ctx, p._M_variant._M_sequence, true);
    break;
  case _Error_formatter::__instance:
    print_word(ctx, "instance ");
    print_instance_head(ctx, p._M_variant._M_instance, true);
    break;
  case _Error_formatter::__iterator_value_type:
    print_word(ctx, "iterator::value_type ");
    if (p._M_variant._M_iterator_value_type._M_name)
      print_quoted_name(ctx, p._M_variant._M_iterator_value_type._M_name);
    print_word(ctx, " {\n");
    if (p._M_variant._M_iterator_value_type._M_type) {
      print_word(ctx, "  type = ");
      print_type(ctx, p._M_variant._M_iterator_value_type._M_type, "<unknown type>");
      print_word(ctx, ";\n");
    }
    print_word(ctx, "}\n");
    break;
  // Integers and texts are not objects and have no description.
  default:
    break;
  }
}

// One frame of the backtrace: its address and function, then its file and line.
int print_backtrace(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  // The context passed by _M_error, so the trace shares the column and indentation of the rest of
  // the report.
  PrintContext& ctx = *static_cast<PrintContext*>(data);
  print_address(ctx, "%p ", reinterpret_cast<void*>(pc));
  if (function) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(function, 0, 0, &status);
    if (status == 0 && demangled) {
      char* cleaned = clean_name(demangled);
      const char* text = cleaned ? cleaned : demangled;
      size_t n = strlen(text);
      // Written directly, past print_word, so that a long function name is not wrapped; the column
      // is therefore advanced by hand.
      put(text, n);
      ctx.column += n;
      free(cleaned);
    } else {
      print_word(ctx, function);
    }
    free(demangled);
  }
  print_word(ctx, "\n");
  if (file) {
    bool wrap = ctx.wordwrap;
    // Wrapping is off for the path and the line number, which keeps "file:line" in one piece for
    // tools and readers, and is then put back as it was.
    ctx.wordwrap = false;
    print_word(ctx, file);
    if (line != 0) {
      char buf[32];
      snprintf(buf, sizeof buf, ":%u\n", static_cast<unsigned>(line));
      print_word(ctx, buf);
    } else {
      print_word(ctx, "\n");
    }
    ctx.wordwrap = wrap;
  } else {
    print_word(ctx, "???:0\n");
  }
  // By libbacktrace's convention a non-zero result ends the walk, so the trace stops at a function
  // whose name contains "main".
  return function && strstr(function, "main") ? 1 : 0;
}

void print_backtrace_error(void* data, const char* message, int errnum) {
  // Takes the place of the trace when none can be made; the report then goes on with the error
  // itself.
  PrintContext& ctx = *static_cast<PrintContext*>(data);
  print_word(ctx, "Backtrace unavailable: ");
  print_word(ctx, message ? message : "<unknown error>");
  // Zero or a negative number means that there is no errno value to show, so the line just ends.
  if (errnum > 0) {
    char buf[32];
    snprintf(buf, sizeof buf, " (errno=%d)\n", errnum);
    print_word(ctx, buf);
  } else {
    print_word(ctx, "\n");
  }
}

} // namespace

namespace __olm_debug {

const _Error_formatter& _Error_formatter::_M_message(_Debug_msg_id id) const throw() {
  // The id is used unchecked and must be a valid entry of the table. The formatter itself is
  // returned so that calls can be chained.
  _M_text = _S_debug_messages[id];
  return *this;
}

void _Error_formatter::_M_error() const {
  // The standard width is 78. Wrapping starts switched off so that the "file:line:" head is not
  // broken.
  PrintContext ctx = {78, 1, true, false};
  if (const char* env = getenv("OLMLIBCXX_DEBUG_MESSAGE_LENGTH")) {
    char* end = 0;
    // Base 0 also accepts hexadecimal and octal numbers.
    unsigned long value = strtoul(env, &end, 0);
    // Accepted only when the whole text is a number: "120" sets 120, while "120x" or an empty
    // setting keeps 78. A 0 switches wrapping off.
    if (*env && *end == 0)
      ctx.max_length = value;
  }

  if (_M_file) {
    int n = fprintf(stderr, "%s", _M_file);
    // The path was written past print_word, so its length is added here; a failed write counts as
    // nothing.
    ctx.column += n > 0 ? static_cast<size_t>(n) : 0;
    print_word(ctx, ":");
  }
  if (_M_line != 0) {
    int n = fprintf(stderr, "%u", _M_line);
    ctx.column += n > 0 ? static_cast<size_t>(n) : 0;
    print_word(ctx, ":");
    print_word(ctx, "\n");
  } else if (_M_file) {
    print_word(ctx, "\n");
  }
  // From here on the text is prose and may be wrapped, unless the width is 0.
  if (ctx.max_length != 0)
    ctx.wordwrap = true;

  if (_M_function) {
    print_word(ctx, "In function:\n");
    // Written word by word, as a template function's signature can be far longer than a line.
    print_cleaned(ctx, _M_function, true);
    print_word(ctx, "\n");
    // The line end after "In function:" turned indentation on; this turns it off for the next
    // heading.
    ctx.first_line = true;
    print_word(ctx, "\n");
  }

  if (_M_backtrace_state) {
    print_word(ctx, "Backtrace:\n");
    // The 1 leaves out the frame of this function, by libbacktrace's count, so the trace begins at
    // its caller.
    _M_backtrace_full(_M_backtrace_state, 1, print_backtrace, print_backtrace_error, &ctx);
    ctx.first_line = true;
    print_word(ctx, "\n");
  }

  // No more than nine parameters are used, as many as a one-digit reference can name.
  size_t count = _M_num_parameters < 9 ? _M_num_parameters : 9;
  print_word(ctx, "Error: ");
  if (_M_text)
    print_string(ctx, _M_text, _M_parameters, count);
  print_word(ctx, ".\n");

  // The descriptions bring their own line ends, so wrapping is turned off and the heading starts
  // at the left edge.
  ctx.first_line = true;
  ctx.wordwrap = false;
  // The heading is printed ahead of the first parameter that is an object; a report with just
  // integers and texts has none.
  bool heading = false;
  for (size_t i = 0; i < count; ++i) {
    switch (_M_parameters[i]._M_kind) {
    case __iterator:
    case __sequence:
    case __instance:
    case __iterator_value_type:
      if (!heading) {
        print_word(ctx, "\nObjects involved in the operation:\n");
        heading = true;
      }
      print_description(ctx, _M_parameters[i]);
      break;
    default:
      break;
    }
  }
  // The report is final: a failed check ends the program and does not return to the caller.
  abort();
}

// Compatibility entries: nothing to do.
void _Error_formatter::_Parameter::_M_print_field(const _Error_formatter*, const char*) const {}
void _Error_formatter::_Parameter::_M_print_description(const _Error_formatter*) const {}
void _Error_formatter::_M_print_word(const char*) const {}
void _Error_formatter::_M_print_string(const char*) const {}
void _Error_formatter::_M_get_max_length() const throw() {}

// The template's body is seen in this file alone, so the explicit instantiations below provide the
// four forms that other object files can link to.
template <typename _Tp>
void _Error_formatter::_M_format_word(char*, int, const char*, _Tp) const throw() {}

template void _Error_formatter::_M_format_word(char*, int, const char*, const void*) const throw();
template void _Error_formatter::_M_format_word(char*, int, const char*, long) const throw();
template void _Error_formatter::_M_format_word(char*, int, const char*, unsigned long) const
    throw();
template void _Error_formatter::_M_format_word(char*, int, const char*, const char*) const throw();

} // namespace __olm_debug
