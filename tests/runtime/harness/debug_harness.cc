// Drives the C++ debug-mode object under qemu, linked with the fake mutex pool and the fake
// C++ run-time core: bookkeeping of attach, detach and swap, the exception texts, a failing
// pool lock, and (modes "report", "backtrace", "backtrace-error") a report that aborts.
// Built without the C++ library's headers, like the object.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/cxx/debug.h"
#include "tests/fakes/runtime-cores/cxx_pool.h"

// The parameters match the formatter's _M_backtrace_full, so that report can store this function
// there.
extern "C" int fake_backtrace_full(void* state, int skip, __olm_debug::_Backtrace_frame_fn frame,
                                   __olm_debug::_Backtrace_error_fn error, void* data);

using namespace __olm_debug;

namespace {

// A type record with only a stored name, as the report reads it.
struct fake_type {
  // Keeps the place of the virtual table pointer, so that name lies one pointer into the record,
  // where a real type_info keeps its own.
  const void* vtable;
  const char* name;
};
fake_type vector_type = {nullptr, "N11__cxx19983std6vectorE"};
// In the GNU C++ library a leading star marks a name compared by address and is not part of the
// type's name.
fake_type widget_type = {nullptr, "*N3app6widgetE"};

// Only the stored name may be read through the result: a virtual call would go through the null
// table pointer.
const std::type_info* as_type(fake_type& t) { return reinterpret_cast<const std::type_info*>(&t); }

// Follows _M_next until null, so an empty list, whose head is null, gives 0.
int list_length(_Safe_iterator_base* head) {
  int n = 0;
  for (; head; head = head->_M_next)
    n++;
  return n;
}

[[noreturn]] void report(const char* mode) {
  static _Error_formatter f;
  // Clears the fields that are not set below; without a backtrace mode, the backtrace state and
  // function stay null.
  memset(&f, 0, sizeof f);
  f._M_file = "f.cc";
  f._M_line = 42;
  f._M_function = "void __cxx1998::std::vector<int>::push_back(int)";
  // The nine-character prefix matches both backtrace modes, and the full comparison then picks the
  // state: "backtrace" gives "ok", "backtrace-error" gives "error".
  if (strncmp(mode, "backtrace", 9) == 0) {
    f._M_backtrace_state = const_cast<char*>(strcmp(mode, "backtrace") == 0 ? "ok" : "error");
    f._M_backtrace_full = fake_backtrace_full;
  }
  static int sequence;
  _Error_formatter::_Parameter& it = f._M_parameters[0];
  // The kind has to agree with the member of _M_variant filled in after it, here _M_iterator and
  // for the second parameter _M_integer.
  it._M_kind = _Error_formatter::__iterator;
  it._M_variant._M_iterator._M_name = "__it";
  it._M_variant._M_iterator._M_type = as_type(widget_type);
  it._M_variant._M_iterator._M_address = reinterpret_cast<void*>(0x1234);
  it._M_variant._M_iterator._M_constness = 2;
  it._M_variant._M_iterator._M_state = 1;
  it._M_variant._M_iterator._M_sequence = &sequence;
  it._M_variant._M_iterator._M_seq_type = as_type(vector_type);
  _Error_formatter::_Parameter& n = f._M_parameters[1];
  n._M_kind = _Error_formatter::__integer;
  n._M_variant._M_integer._M_name = "n";
  n._M_variant._M_integer._M_value = -7;
  // Counts the slots filled above, 0 and 1; the rest of the array stays zeroed.
  f._M_num_parameters = 2;
  f._M_message(static_cast<_Debug_msg_id>(29))._M_error();
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "lock-fail") == 0) {
    _Safe_sequence_base seq;
    _Safe_iterator_base it;
    // Comes before the attach, so that the lock taken there is the one that fails. Nothing here
    // catches the exception, so the line after the attach prints only if none was thrown.
    fake_pool_fail_locks(true);
    it._M_attach(&seq, false);
    printf("not thrown\n");
    return 0;
  }
  // Any argument other than "lock-fail" ends in report, which does not return, so the bookkeeping
  // below runs only without arguments.
  if (argc > 1)
    report(argv[1]);

  _Safe_sequence_base a, b;
  _Safe_iterator_base i1, i2, c1;
  // The last argument picks the list: false for _M_iterators, true for _M_const_iterators.
  i1._M_attach(&a, false);
  i2._M_attach(&a, false);
  c1._M_attach(&a, true);
  printf("attached: mutable %d (head is the newest: %d), constant %d\n",
         list_length(a._M_iterators), a._M_iterators == &i2, list_length(a._M_const_iterators));
  // i2 is the head, so detaching it has to move the head of a's list on to i1.
  i2._M_detach();
  printf("head detached: head is i1 %d, i2 reset %d\n", a._M_iterators == &i1,
         i2._M_sequence == nullptr && i2._M_next == nullptr);
  // The total is taken just before the second detach, so the difference counts that call's locks
  // alone.
  unsigned long before = fake_pool_total_locks();
  i2._M_detach();
  printf("detached twice: locks taken %lu\n", fake_pool_total_locks() - before);

  // Gives b a recognisable version, so that the values printed after the swap show where it went.
  b._M_version = 5;
  a._M_swap(b);
  printf("swapped: i1 in b %d, c1 in b %d, a empty %d, versions a=%u b=%u\n",
         i1._M_sequence == &b, c1._M_sequence == &b,
         a._M_iterators == nullptr && a._M_const_iterators == nullptr, a._M_version,
         b._M_version);
  printf("singular after swap: %d; after a version change: ", i1._M_singular());
  // i1 belongs to b since the swap, so changing b's version alone can turn it singular without
  // touching i1.
  b._M_version++;
  printf("%d\n", i1._M_singular());
  // Has to follow the version change, which leaves both i1 and c1 out of date and so due to be
  // detached.
  b._M_detach_singular();
  printf("detach_singular: i1 detached %d, c1 detached %d\n", i1._M_sequence == nullptr,
         c1._M_sequence == nullptr);

  __olm_cxx::__concurrence_lock_error le;
  __olm_cxx::__concurrence_unlock_error ue;
  printf("what: %s %s\n", le.what(), ue.what());
  return 0;
}
