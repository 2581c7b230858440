// The debug-mode object on the host: the report of a failed check (byte for byte, in a
// child process that aborts), the message table, the iterator bookkeeping under the fake
// mutex pool, and the lock-failure exceptions.
#include "runtime/cxx/debug.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/wait.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

#include "tests/fakes/runtime-cores/cxx_pool.h"

using namespace __olm_debug;
using Formatter = _Error_formatter;
using Parameter = _Error_formatter::_Parameter;

namespace {

// Runs f._M_error() in a child with the given message-length setting (null: unset) and
// returns what it wrote on standard error; the child must die by SIGABRT.
std::string report_of(const Formatter& f, const char* length = nullptr) {
  // The child's standard error goes through this pipe: it writes at fds[1], the parent reads at
  // fds[0]. Each side closes the end it does not use.
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 2);
    if (length)
      setenv("OLMLIBCXX_DEBUG_MESSAGE_LENGTH", length, 1);
    else
      unsetenv("OLMLIBCXX_DEBUG_MESSAGE_LENGTH");
    // A handler installed in the parent survives fork. Restoring the default action makes abort()
    // end the child by the signal itself, which the WIFSIGNALED check below needs.
    signal(SIGABRT, SIG_DFL);
    f._M_error();
  }
  // Must come before the read loop: read() returns 0 only when no write end is open, so the
  // parent's own copy would keep the loop waiting after the child has died.
  close(fds[1]);
  std::string out;
  char buf[4096];
  // Drain the pipe before waiting for the child. With the order reversed, a report larger than the
  // pipe's buffer would block the child in write() while the parent sat in waitpid().
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The output is attached to the failure message, so a child that ended in another way still
  // shows what it printed.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << out;
  return out;
}

Formatter blank() {
  Formatter f;
  std::memset(static_cast<void*>(&f), 0, sizeof f);
  return f;
}

// Appends an iterator parameter. Messages number parameters from 1 in the order they were added,
// so the first call on a blank formatter fills %1. The constness and state are raw enumerator
// values: the expected texts below show state 1 as "singular", constness 1 as "constant" and
// constness 2 as "mutable".
void add_iterator(Formatter& f, const char* name, const std::type_info* type, const void* address,
                  int constness, int state, const void* seq, const std::type_info* seq_type) {
  Parameter& p = f._M_parameters[f._M_num_parameters++];
  p._M_kind = Formatter::__iterator;
  p._M_variant._M_iterator._M_name = name;
  p._M_variant._M_iterator._M_type = type;
  p._M_variant._M_iterator._M_address = address;
  p._M_variant._M_iterator._M_constness = constness;
  p._M_variant._M_iterator._M_state = state;
  p._M_variant._M_iterator._M_sequence = seq;
  p._M_variant._M_iterator._M_seq_type = seq_type;
}

void add_sequence(Formatter& f, const char* name, const std::type_info* type, const void* address) {
  Parameter& p = f._M_parameters[f._M_num_parameters++];
  p._M_kind = Formatter::__sequence;
  p._M_variant._M_sequence._M_name = name;
  p._M_variant._M_sequence._M_type = type;
  p._M_variant._M_sequence._M_address = address;
}

// Appends a number. Its value is what a bare reference such as %2; expands to.
void add_integer(Formatter& f, const char* name, long value) {
  Parameter& p = f._M_parameters[f._M_num_parameters++];
  p._M_kind = Formatter::__integer;
  p._M_variant._M_integer._M_name = name;
  p._M_variant._M_integer._M_value = value;
}

// Appends a string. Its value is itself treated as message text, so a reference inside it is
// expanded too.
void add_string(Formatter& f, const char* name, const char* value) {
  Parameter& p = f._M_parameters[f._M_num_parameters++];
  p._M_kind = Formatter::__string;
  p._M_variant._M_string._M_name = name;
  p._M_variant._M_string._M_value = value;
}

// A type record whose stored name does not demangle (a real one, so that its virtual table
// is sound).
struct odd_type : std::type_info {
  // The type_info constructor that takes a name is protected in libstdc++, so a derived type is
  // needed to reach it.
  explicit odd_type(const char* name) : std::type_info(name) {}
};
// An exclamation mark cannot occur in a mangled C++ type name, so demangling fails and the report
// has to show the stored name as it is.
const odd_type undemangled("not!a!type");

// Made-up addresses that are printed and not dereferenced. Fixed values let the expected texts
// spell them out.
const void* const addr1 = reinterpret_cast<const void*>(0x1000);
const void* const addr2 = reinterpret_cast<const void*>(0x2000);

// Message 29 reads "attempt to advance a %1.state; iterator %2; steps", so the iterator has to be
// added first and the integer second. The first message line is 75 columns with its closing blank;
// "its " would make it 79, past the default limit of 78, so it wraps there.
TEST(DebugReport, WholeReport) {
  Formatter f = blank();
  f._M_file = "f.cc";
  f._M_line = 42;
  f._M_function = "void std::__cxx1998::vector<int>::push_back(int)";
  add_iterator(f, "__it", &typeid(long), addr1, 2, 1, addr2, &typeid(std::vector<int>));
  add_integer(f, "n", 3);
  add_sequence(f, "seq", &typeid(int), addr2);
  add_string(f, "s", "x");
  f._M_message(static_cast<_Debug_msg_id>(29));
  EXPECT_EQ(report_of(f),
            "f.cc:42:\n"
            "In function:\n"
            "    void std::vector<int>::push_back(int)\n"
            "\n"
            "Error: attempt to advance a singular iterator 3 steps, which falls outside \n"
            "    its valid range.\n"
            "\n"
            "Objects involved in the operation:\n"
            "    iterator \"it\" @ 0x1000 {\n"
            "      type = long (mutable iterator);\n"
            "      state = singular;\n"
            "      references sequence with type 'std::vector<int, std::allocator<int> >' @ "
            "0x2000\n"
            "    }\n"
            "    sequence \"seq\" @ 0x2000 {\n"
            "      type = int;\n"
            "    }\n");
}

// One formatter gains a field before each report. Every report runs in a forked child, so nothing
// printing does to the object can reach the next one. The line number stays 0, which is why the
// file appears as "x.h:" with no number after it.
TEST(DebugReport, Headers) {
  Formatter f = blank();
  f._M_text = "plain";
  EXPECT_EQ(report_of(f), "Error: plain.\n");
  f._M_function = "f()";
  EXPECT_EQ(report_of(f), "In function:\n    f()\n\nError: plain.\n");
  f._M_file = "x.h";
  EXPECT_EQ(report_of(f), "x.h:\nIn function:\n    f()\n\nError: plain.\n");
}

TEST(DebugReport, MessageLength) {
  Formatter f = blank();
  // 30 words of 4 letters: 150 characters.
  std::string text;
  for (int i = 0; i < 30; i++)
    text += "word ";
  // Without the last blank, the full stop follows the final word directly.
  text.pop_back();
  f._M_text = text.c_str();
  std::string plain = "Error: " + text + ".\n";
  // A length of 0 turns wrapping off, so the whole message stays on one line.
  EXPECT_EQ(report_of(f, "0"), plain);
  // With the variable unset the default applies. The other value checks that hexadecimal is
  // accepted: 0x40 is 64.
  std::string at78 = report_of(f), at64 = report_of(f, "0x40");
  // A value that is not a number, or is empty, falls back to the default and is not taken as 0,
  // which would switch wrapping off.
  EXPECT_EQ(report_of(f, "abc"), at78);
  EXPECT_EQ(report_of(f, ""), at78);
  // Length of the longest line, with its trailing blank but without the newline. A line is counted
  // when its newline is met, so "ab\nabcd\n" gives 4.
  auto widest = [](const std::string& s) {
    size_t widest = 0, col = 0;
    for (char c : s)
      col = c == '\n' ? (widest = std::max(widest, col), 0) : col + 1;
    return widest;
  };
  // "Error: " takes 7 columns and each word with its blank takes 5. At 78, 14 words reach column
  // 77 and a fifteenth would reach 82; at 64, 11 words reach 62 and a twelfth would reach 67.
  EXPECT_LT(widest(at78), 78u);
  EXPECT_GT(widest(at78), 64u);
  EXPECT_LT(widest(at64), 64u);
  // Each line ends after a word's blank; continuation lines are indented.
  EXPECT_EQ(at64.substr(0, at64.find('\n') + 9),
            "Error: word word word word word word word word word word word \n    word");

  // A word longer than the line goes to a line of its own, and stays there at column 1.
  std::string longword(100, 'x');
  f._M_text = longword.c_str();
  EXPECT_EQ(report_of(f, "20"), "Error: \n    " + longword + "\n    .\n");
}

// All cases share five parameters: %1 the iterator, %2 the integer -5, %3 the string "x%2;", %4
// the string "x" and %5 the instance. In the first case %3; becomes "x%2;" and then "x-5", while
// %% gives a single percent sign. An unknown field and a parameter number past the last one both
// expand to nothing; a null type gives a placeholder.
TEST(DebugReport, NamesAndParameters) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"%2; of %3; is %%%4;", "-5 of x-5 is %x"}, // a string parameter expands again
      {"[%1.name;|%1.state;|%1.constness;|%1.bogus;]", "[it|singular|constant|]"},
      {"%1.type; %1.seq_type;", "<unknown type> <unknown seq_type>"},
      {"%5.type; %5.name;", "not!a!type x"},
      {"%1.address; %1.sequence;", "0x1000 0x2000"},
      {"%9; %9.name;", " "},
  };
  for (const Case& c : cases) {
    // A new formatter for each case, since the helpers append and would otherwise shift the
    // parameter numbers.
    Formatter f = blank();
    add_iterator(f, "__it", nullptr, addr1, 1, 1, addr2, nullptr);
    add_integer(f, "n", -5);
    add_string(f, "s", "x%2;");
    add_string(f, "t", "x");
    Parameter& p = f._M_parameters[f._M_num_parameters++];
    p._M_kind = Formatter::__instance;
    p._M_variant._M_instance._M_name = "__x";
    p._M_variant._M_instance._M_type = &undemangled;
    p._M_variant._M_instance._M_address = addr2;
    f._M_text = c.text;
    // Wrapping is off so that line breaks cannot disturb the comparison.
    std::string out = report_of(f, "0");
    // The message ends at the first full stop followed by a newline; what comes before it is the
    // expansion, what comes after it is the same for all cases. With null types, the object list
    // leaves out the iterator's type line and its sequence's type.
    EXPECT_EQ(out.substr(0, out.find(".\n")), std::string("Error: ") + c.expected) << c.text;
    // Integers and strings are not among the objects; the instance is.
    EXPECT_EQ(out.substr(out.find(".\n")), ".\n\nObjects involved in the operation:\n"
                                           "    iterator \"it\" @ 0x1000 {\n"
                                           "      state = singular;\n"
                                           "      references sequence @ 0x2000\n"
                                           "    }\n"
                                           "    instance \"x\" @ 0x2000 {\n"
                                           "      type = not!a!type;\n"
                                           "    }\n")
        << c.text;
  }
}

TEST(DebugReport, CleanedNames) {
  Formatter f = blank();
  // Two rules at work: "__cxx1998::" is removed whole, and any other double underscore is dropped,
  // so "<__a__b>" becomes "<ab>". The qualifier at the very end goes too, leaving the blank before
  // it.
  f._M_function = "__olm_debug::__cxx1998::vector<__a__b>::f __cxx1998::";
  f._M_text = "x";
  EXPECT_EQ(report_of(f, "0"), "In function:\n    olm_debug::vector<ab>::f \n\nError: x.\n");
}

// The position in the array is the message number, so the order matters as much as the wording.
// The texts are compared before expansion, with their % references still in place.
TEST(DebugReport, MessageTable) {
  const char* expected[53] = {
      "function requires a valid iterator range [%1.name;, %2.name;)",
      "attempt to insert into container with a singular iterator",
      "attempt to insert into container with an iterator from a different container",
      "attempt to erase from container with a %2.state; iterator",
      "attempt to erase from container with an iterator from a different container",
      "attempt to subscript container with out-of-bounds index %2;, but container only holds "
      "%3; elements",
      "attempt to access an element in an empty container",
      "elements in iterator range [%1.name;, %2.name;) are not partitioned by the value %3;",
      "elements in iterator range [%1.name;, %2.name;) are not partitioned by the predicate %3; "
      "and value %4;",
      "elements in iterator range [%1.name;, %2.name;) are not sorted",
      "elements in iterator range [%1.name;, %2.name;) are not sorted according to the "
      "predicate %3;",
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
      "attempt to subscript a %1.state; iterator %2; step from its current position, which "
      "falls outside its dereferenceable range",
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
      "function requires a valid iterator range (%2.name;, %3.name;), \"%2.name;\" shall be "
      "before and not equal to \"%3.name;\"",
      "attempt to compare local iterators from different unordered container buckets",
      "function requires a non-empty iterator range [%1.name;, %2.name;)",
      "attempt to self move assign",
      "attempt to access container with out-of-bounds bucket index %2;, container only holds "
      "%3; buckets",
      "load factor shall be positive",
      "allocators must be equal",
      "attempt to insert with an iterator range [%1.name;, %2.name;) from this container",
      "comparison doesn't meet irreflexive requirements, assert(!(a < a))",
  };
  // One formatter serves all the messages, because each _M_message call replaces the text set by
  // the one before.
  Formatter f = blank();
  for (unsigned i = 0; i < 53; i++)
    EXPECT_STREQ(f._M_message(static_cast<_Debug_msg_id>(i))._M_text, expected[i]) << i;
}

// A walker with fixed frames: the test's own, then main (where the walk stops), then one
// that must not be printed. The state names the case.
int fixed_walker(void* state, int skip, _Backtrace_frame_fn frame, _Backtrace_error_fn error,
                 void* data) {
  EXPECT_EQ(skip, 1);
  if (std::strcmp(static_cast<const char*>(state), "error") == 0) {
    // The two forms of failure: a message with an error number, printed with "(errno=2)", and a
    // null message with -1, printed as an unknown error with no number.
    error(data, "no debug info", 2);
    error(data, nullptr, -1);
    return 0;
  }
  if (frame(data, 0x10, "w.cc", 7, "_ZN3app4workEv") || frame(data, 0x20, nullptr, 0, "odd!") ||
      frame(data, 0x30, "m.cc", 0, "main"))
    return 1;
  // Reached only if the callback did not ask to stop at main; the extra frame would then show up
  // in the report and fail the comparison.
  return frame(data, 0x40, "never.cc", 1, "never");
}

TEST(DebugReport, Backtrace) {
  Formatter f = blank();
  f._M_text = "x";
  // The state is an opaque pointer handed back to the walker, which here reads it as the name of
  // the case. The cast is harmless because the walker does not write through it.
  f._M_backtrace_state = const_cast<char*>("frames");
  f._M_backtrace_full = fixed_walker;
  EXPECT_EQ(report_of(f), "Backtrace:\n    0x10 app::work()\n    w.cc:7\n    0x20 odd!\n    ???:0\n"
                          "    0x30 main\n    m.cc\n\nError: x.\n");
  f._M_backtrace_state = const_cast<char*>("error");
  EXPECT_EQ(report_of(f), "Backtrace:\n    Backtrace unavailable: no debug info (errno=2)\n"
                          "    Backtrace unavailable: <unknown error>\n\nError: x.\n");
}

// Bookkeeping.
struct Seq : _Safe_sequence_base {};
struct Unordered : _Safe_unordered_container_base {};

// Containers placed at chosen offsets of 128-byte aligned storage, so that their pool
// mutexes (bits 3 to 6 of the address) are known.
struct alignas(128) Storage {
  // Aligning to 128 bytes clears bits 0 to 6 of the base address, so the offset alone decides the
  // mutex: 8 gives index 1, 40 gives index 5, and 256 and 384 both give 0.
  unsigned char bytes[512];
  Seq* at(size_t offset) { return new (bytes + offset) Seq; }
};

// Has to agree with the way the debug code picks a mutex from a container's address; AttachDetach
// compares the two through _M_get_mutex. Dropping three bits and keeping four gives 0 to 15.
int mutex_index(const void* p) {
  return (reinterpret_cast<uintptr_t>(p) >> 3) & 15;
}

// Collects a list from its head by the forward links; a null head gives an empty vector. The
// backward links are not looked at, so tests check _M_prior themselves.
std::vector<_Safe_iterator_base*> list(_Safe_iterator_base* head) {
  std::vector<_Safe_iterator_base*> v;
  for (; head; head = head->_M_next)
    v.push_back(head);
  return v;
}

TEST(DebugBookkeeping, AttachDetach) {
  Seq s;
  _Safe_iterator_base a, b, c;
  // The pool's counters run on across tests, so the count is taken first and only the difference
  // is compared.
  unsigned long locks = fake_pool_locks(mutex_index(&s));
  a._M_attach(&s, false);
  b._M_attach(&s, false);
  c._M_attach(&s, true);
  // Attaching puts an iterator at the front, so the later b comes before a. The flag passed to
  // _M_attach chooses between the mutable and the constant list.
  EXPECT_EQ(list(s._M_iterators), (std::vector<_Safe_iterator_base*>{&b, &a}));
  EXPECT_EQ(list(s._M_const_iterators), (std::vector<_Safe_iterator_base*>{&c}));
  EXPECT_EQ(b._M_prior, nullptr);
  EXPECT_EQ(a._M_prior, &b);
  EXPECT_EQ(fake_pool_locks(mutex_index(&s)), locks + 3);
  EXPECT_EQ(a._M_version, s._M_version);

  b._M_detach(); // the head: the head moves on
  EXPECT_EQ(list(s._M_iterators), (std::vector<_Safe_iterator_base*>{&a}));
  EXPECT_EQ(a._M_prior, nullptr);
  EXPECT_TRUE(b._M_sequence == nullptr && b._M_next == nullptr && b._M_prior == nullptr);
  EXPECT_TRUE(b._M_singular());

  unsigned long total = fake_pool_total_locks();
  b._M_detach(); // not attached: no lock
  EXPECT_EQ(fake_pool_total_locks(), total);

  // Attaching to a null container leaves the iterator unattached, with version 0.
  b._M_attach(static_cast<const _Safe_sequence_base*>(nullptr), false);
  EXPECT_EQ(b._M_version, 0u);
  // Iterators are comparable when they belong to the same container, even if one is on the mutable
  // list and the other on the constant one.
  EXPECT_TRUE(a._M_can_compare(c));
  EXPECT_FALSE(a._M_can_compare(b));
  EXPECT_EQ(&a._M_get_mutex(), &__olm_internal::get_mutex(mutex_index(&s)));

  s._M_detach_all();
  EXPECT_TRUE(s._M_iterators == nullptr && s._M_const_iterators == nullptr);
  EXPECT_TRUE(a._M_sequence == nullptr && c._M_sequence == nullptr);
}

TEST(DebugBookkeeping, SingularOnes) {
  Seq s;
  _Safe_iterator_base old1, old2, fresh;
  old1._M_attach(&s, false);
  old2._M_attach(&s, true);
  // Raising the container's version makes the iterators attached so far singular, as their stored
  // version no longer matches. The one attached afterwards takes the new version.
  s._M_version++;
  fresh._M_attach(&s, false);
  s._M_revalidate_singular();
  EXPECT_FALSE(old1._M_singular());
  EXPECT_FALSE(old2._M_singular());
  s._M_version++;
  // Brought up to date by hand, so that the detaching below finds old1 and old2 out of date, one
  // on each list, and has to leave this one attached.
  fresh._M_version = s._M_version;
  s._M_detach_singular();
  EXPECT_EQ(list(s._M_iterators), (std::vector<_Safe_iterator_base*>{&fresh}));
  EXPECT_EQ(s._M_const_iterators, nullptr);
  EXPECT_EQ(old1._M_sequence, nullptr);
  EXPECT_EQ(old2._M_sequence, nullptr);
}

TEST(DebugBookkeeping, Swap) {
  Storage storage;
  Seq& s1 = *storage.at(8);
  Seq& s2 = *storage.at(40);
  _Safe_iterator_base a, b, c;
  a._M_attach(&s1, false);
  b._M_attach(&s1, true);
  c._M_attach(&s2, false);
  // Set after c was attached, so c still carries the earlier version. The two containers now
  // differ in version, which shows whether the swap exchanges it.
  s2._M_version = 7;
  int m1 = mutex_index(&s1), m2 = mutex_index(&s2);
  ASSERT_NE(m1, m2);
  // Forgets the locks taken by the three attachments, leaving just those of the swap to be
  // recorded.
  fake_pool_clear_events();
  s1._M_swap(s2);
  int events[8];
  unsigned n = fake_pool_events(events, 8);
  // Lower address first, released in the opposite order.
  __olm_cxx::__mutex* p1 = &__olm_internal::get_mutex(m1);
  __olm_cxx::__mutex* p2 = &__olm_internal::get_mutex(m2);
  // The fake pool records a lock as the mutex index plus 1 and an unlock as its negative; the 1
  // keeps index 0 distinguishable. With indexes 1 and 5 and the first mutex lower, the events are
  // 2, 6, -6, -2. A fixed order matters because two threads swapping the same pair in opposite
  // directions could otherwise each hold the mutex the other wants.
  int first = (p1 < p2 ? m1 : m2) + 1, second = (p1 < p2 ? m2 : m1) + 1;
  EXPECT_EQ(std::vector<int>(events, events + n),
            (std::vector<int>{first, second, -second, -first}));
  EXPECT_EQ(a._M_sequence, &s2);
  EXPECT_EQ(b._M_sequence, &s2);
  EXPECT_EQ(c._M_sequence, &s1);
  EXPECT_EQ(s1._M_version, 7u);
  EXPECT_EQ(s2._M_version, 1u);
  EXPECT_FALSE(a._M_singular());
  // Says that c is singular exactly when its version differs from the 7 that s1 has now, whichever
  // version the swap left in c.
  EXPECT_FALSE(c._M_singular() != (c._M_version != 7u));

  // Two containers that share a mutex (128 bytes apart): one lock.
  Seq& t1 = *storage.at(256);
  Seq& t2 = *storage.at(384);
  ASSERT_EQ(mutex_index(&t1), mutex_index(&t2));
  fake_pool_clear_events();
  t1._M_swap(t2);
  // One lock and one unlock. Taking a shared, non-recursive mutex a second time would leave the
  // thread waiting for itself.
  EXPECT_EQ(fake_pool_events(events, 8), 2u);
}

TEST(DebugBookkeeping, UnorderedLists) {
  Unordered u1, u2;
  _Safe_iterator_base it;
  _Safe_local_iterator_base l1, l2;
  it._M_attach(&u1, false);
  l1._M_attach(&u1, false);
  // Attached through a pointer to the base sequence, yet it must still land on the local lists:
  // the kind of iterator decides, not the pointer's type.
  l2._M_attach(static_cast<_Safe_sequence_base*>(&u1), true);
  EXPECT_EQ(list(u1._M_local_iterators), (std::vector<_Safe_iterator_base*>{&l1}));
  EXPECT_EQ(list(u1._M_const_local_iterators), (std::vector<_Safe_iterator_base*>{&l2}));
  EXPECT_EQ(list(u1._M_iterators), (std::vector<_Safe_iterator_base*>{&it}));
  u1._M_swap(u2);
  EXPECT_TRUE(it._M_sequence == &u2 && l1._M_sequence == &u2 && l2._M_sequence == &u2);
  EXPECT_EQ(u1._M_local_iterators, nullptr);
  // After the swap, detaching has to find the list head in u2, the new owner, and not in u1, where
  // l2 was attached.
  l2._M_detach();
  EXPECT_EQ(u2._M_const_local_iterators, nullptr);
  u2._M_detach_all();
  EXPECT_TRUE(u2._M_iterators == nullptr && u2._M_local_iterators == nullptr);
  EXPECT_TRUE(it._M_sequence == nullptr && l1._M_sequence == nullptr);
}

TEST(DebugExceptions, TextsAndFailingLock) {
  EXPECT_STREQ(__olm_cxx::__concurrence_lock_error().what(), "__olm_cxx::__concurrence_lock_error");
  EXPECT_STREQ(__olm_cxx::__concurrence_unlock_error().what(),
               "__olm_cxx::__concurrence_unlock_error");
  Seq s;
  _Safe_iterator_base it;
  fake_pool_fail_locks(true);
  EXPECT_THROW(it._M_attach(&s, false), __olm_cxx::__concurrence_lock_error);
  // The setting belongs to the shared fake pool, so it is switched off before anything else needs
  // a lock. The check after it shows that a failed lock leaves the list unchanged.
  fake_pool_fail_locks(false);
  EXPECT_EQ(s._M_iterators, nullptr);
  std::exception* e = new __olm_cxx::__concurrence_unlock_error;
  delete e; // the deleting destructor
}

} // namespace
