// Tests of the C++ symbol demangler through its public entry points: tables of mangled
// names and their texts, the input limits, the sink's chunking, failures, and a sample of
// names taken from this project's own binaries (testdata/corpus.txt, checked by reading).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "libutil/demangle/demangle.h"
#include "libutil/demangle/tree.h"

namespace {

using namespace demangle;

constexpr int params_off = opt_ansi | opt_verbose | opt_v3; // 16394

std::string demangled(const char* mangled, int options) {
  char* text = demangle_symbol(mangled, options);
  if (text == nullptr)
    return "(failed)";
  std::string result = text;
  std::free(text);
  return result;
}

struct example {
  const char* mangled;
  int options;
  const char* expected;
};

TEST(DemangleTest, ExamplesGiveTheirTexts) {
  const example examples[] = {
      // Declarators, templates, lambdas, literals.
      {"_Z1fPFviE", backtrace_options, "f(void (*)(int))"},
      {"_Z1fRA3_i", backtrace_options, "f(int (&) [3])"},
      {"_Z1fPKc", backtrace_options, "f(char const*)"},
      {"_ZN1AcviEv", backtrace_options, "A::operator int()"},
      {"_Z1fIJidEEvDpT_", backtrace_options, "void f<int, double>(int, double)"},
      {"_ZZ4mainENKUlvE_clEv", backtrace_options, "main::{lambda()#1}::operator()() const"},
      {"_Z1fB5cxx11v", backtrace_options, "f[abi:cxx11]()"},
      {"_Z1fILi5EEvv", backtrace_options, "void f<5>()"},
      {"_Z1fILb1EEvv", backtrace_options, "void f<true>()"},
      {"_Z1fILc65EEvv", backtrace_options, "void f<(char)65>()"},
      // Encodings, special names, options.
      {"_Z1fv", backtrace_options, "f()"},
      {"_Z1fi", params_off, "f"},
      {"_ZN1A1fEv", backtrace_options, "A::f()"},
      {"_ZNK1A1fEv", backtrace_options, "A::f() const"},
      {"_ZNK1A1fEv", params_off, "A::f"},
      {"_ZN12_GLOBAL__N_11fEv", backtrace_options, "(anonymous namespace)::f()"},
      {"_ZNSsC1Ev", backtrace_options,
       "std::basic_string<char, std::char_traits<char>, std::allocator<char> >::basic_string()"},
      // "Ss" alone prints its short form only without opt_verbose; the backtrace options
      // include opt_verbose, which asks for the full expansion of every standard name.
      {"_Z1fSs", backtrace_options & ~opt_verbose, "f(std::string)"},
      {"_Z1fSs", backtrace_options,
       "f(std::basic_string<char, std::char_traits<char>, std::allocator<char> >)"},
      {"_Z1fv.constprop.0", backtrace_options, "f() [clone .constprop.0]"},
      {"_Z1fv.constprop.0", params_off, "f"},
      {"_Z1fv.isra.0.cold", backtrace_options, "f() [clone .isra.0] [clone .cold]"},
      {"_GLOBAL__I_main", backtrace_options, "global constructors keyed to main"},
      {"_GLOBAL__D__Z1fv", backtrace_options, "global destructors keyed to f()"},
      {"_ZTV1A", backtrace_options, "vtable for A"},
      {"_ZTC1B0_1A", backtrace_options, "construction vtable for A-in-B"},
      {"_Z1fIiEvT_", backtrace_options, "void f<int>(int)"},
      {"_ZZ4mainE1x", backtrace_options, "main::x"},
      {"_ZZ4mainEs", backtrace_options, "main::string literal"},
      {"_ZZ1fvEd_1x", backtrace_options, "f()::{default arg#1}::x"},
      {"i", backtrace_options | opt_types, "int"},
  };
  for (const example& e : examples)
    EXPECT_EQ(demangled(e.mangled, e.options), e.expected)
        << e.mangled << " with options " << e.options;
}

TEST(DemangleTest, DeclaratorsAndTemplates) {
  const example examples[] = {
      // A list ending in ">" keeps C++03 spelling; "operator<" is kept apart from its "<".
      {"_Z1fI1AIiEEvv", backtrace_options, "void f<A<int> >()"},
      {"_ZltI1AEbRKT_S3_", backtrace_options, "bool operator< <A>(A const&, A const&)"},
      // An empty pack leaves no dangling separator, also after a nested template.
      {"_Z1fIiJEEvv", backtrace_options, "void f<int>()"},
      {"_Z1fIJEEvv", backtrace_options, "void f<>()"},
      {"_Z1fI1AIiEJEEvv", backtrace_options, "void f<A<int> >()"},
      // Arrays of arrays, pointers and references to arrays, qualified arrays.
      {"_Z1fA2_A3_i", backtrace_options, "f(int [2][3])"},
      {"_Z1fPA3_i", backtrace_options, "f(int (*) [3])"},
      {"_Z1fRKA3_i", backtrace_options, "f(int const (&) [3])"},
      // Pointers to members, vectors, extended floats.
      {"_Z1fM1AFivE", backtrace_options, "f(int (A::*)())"},
      {"_Z1fM1AKFivE", backtrace_options, "f(int (A::*)() const)"},
      {"_Z1fDv4_f", backtrace_options, "f(float __vector(4))"},
      {"_Z1fDF16_", backtrace_options, "f(_Float16)"},
      {"_Z1fDF16b", backtrace_options, "f(std::bfloat16_t)"},
      // Reference collapsing through template parameters.
      {"_Z1gIJidEEvDpRT_", backtrace_options, "void g<int, double>(int&, double&)"},
      {"_ZNSt5dequeIPN6fuzzer7FuzzJobESaIS2_EE16_M_push_back_auxIJRKS2_EEEvDpOT_",
       backtrace_options,
       "void std::deque<fuzzer::FuzzJob*, std::allocator<fuzzer::FuzzJob*> >::_M_push_back_aux"
       "<fuzzer::FuzzJob* const&>(fuzzer::FuzzJob* const&)"},
      // Conversion operator templates, constructors and destructors of templates.
      {"_ZN1AcvT_IiEEv", backtrace_options, "A::operator int<int>()"},
      {"_ZN1AIiEC1Ev", backtrace_options, "A<int>::A()"},
      {"_ZNSaIcED2Ev", backtrace_options, "std::allocator<char>::~allocator()"},
      // Expressions.
      {"_Z1fIiEvDTplfp_Li1EE", backtrace_options, "void f<int>(decltype ({parm#1}+(1)))"},
      {"_Z3fooILi2EEvRAplT_Li1E_i", backtrace_options, "void foo<2>(int (&) [(2)+(1)])"},
      // A member access whose member is given by its mangled name, as clang writes it.
      {"_Z1fIiEDTclptfp_L_ZN1A1gEvEEEPT_", backtrace_options,
       "decltype (({parm#1}->(A::g()))()) f<int>(int*)"},
      // Lambdas with template heads and generic parameters.
      {"_ZZ1fvENKUlTyT_E_clIiEEDav", backtrace_options,
       "auto f()::{lambda<typename $T0>($T0)#1}::operator()<int>() const"},
      {"_ZZ1fvENUlT_E_4testEv", backtrace_options, "f()::{lambda(auto:1)#1}::test()"},
      // Data objects with a clone suffix.
      {"_ZN12_GLOBAL__N_11xE.0", backtrace_options, "(anonymous namespace)::x [clone .0]"},
      // Java style: "." between names, escapes decoded, "$" after a name skipped.
      {"_ZN4java4lang6Object4waitEx", opt_params | opt_java | opt_ret_postfix,
       "java.lang.Object.wait(long)"},
      {"_ZN3foo8a__U41_bEv", opt_params | opt_java | opt_ret_postfix, "foo.aAb()"},
      {"_ZN3foo3bar$4quuxEv", opt_params | opt_java | opt_ret_postfix, "foo.bar.quux()"},
      {"_Z1fP6JArrayIiE", opt_params | opt_java | opt_ret_postfix, "f(int[])"},
      {"_ZGr7_abc$Sd", backtrace_options, "java resource abc/d"},
      // Special names, modules, structured bindings, function qualifiers.
      {"_ZThn8_N1B1fEv", backtrace_options, "non-virtual thunk to B::f()"},
      {"_ZTv0_n24_N1B1fEv", backtrace_options, "virtual thunk to B::f()"},
      {"_ZTch0_h16_N1B1fEv", backtrace_options, "covariant return thunk to B::f()"},
      {"_ZGR1x0", backtrace_options, "reference temporary #0 for x"},
      {"_ZGTtN1A1fEv", backtrace_options, "transaction clone for A::f()"},
      {"_ZTAXtl1ALi1EEE", backtrace_options, "template parameter object for A{1}"},
      {"_ZGIW3fooW3bar", backtrace_options, "initializer for module foo.bar"},
      {"_ZW3fooWP3bar1fv", backtrace_options, "f@foo:bar()"},
      {"_ZDC1a1bE", backtrace_options, "[a, b]"},
      {"_Zli2_xPKcm", backtrace_options, "operator\"\" _x(char const*, unsigned long)"},
      {"_ZNKR1A1fEv", backtrace_options, "A::f() const &"},
      {"_Z1fPDoFvvE", backtrace_options, "f(void (*)() noexcept)"},
      {"_Z1fU3fooi", backtrace_options, "f(int foo)"},
      {"_Z1fIiEvv", backtrace_options | opt_ret_drop, "f<int>()"},
  };
  for (const example& e : examples)
    EXPECT_EQ(demangled(e.mangled, e.options), e.expected)
        << e.mangled << " with options " << e.options;
}

TEST(DemangleTest, MalformedAndUnacceptedInputsFail) {
  const example failures[] = {
      {"main", backtrace_options, nullptr}, // not mangled, no opt_types
      {"i", backtrace_options, nullptr},    // a type needs opt_types
      {"", backtrace_options, nullptr},
      {"_Z", backtrace_options, nullptr},
      {"_Z1fS_", backtrace_options, nullptr},   // substitution not yet recorded
      {"_Z4foo", backtrace_options, nullptr},   // source name runs past the end
      {"_Z1fPFvE", backtrace_options, nullptr}, // empty parameter list
      {"_ZTC1B-1_1A", backtrace_options, nullptr},
      {"_ZGr7_abc$Xd", backtrace_options, nullptr},  // unknown "$" escape
      {"_Z1fIT_EvT_", backtrace_options, nullptr},   // parameter that is its own argument
      {"_Z1fIRT_EvS0_", backtrace_options, nullptr}, // reference to itself
      {"_ZN1AIT_EcvT_Ev", backtrace_options, nullptr},
  };
  for (const example& e : failures)
    EXPECT_EQ(demangled(e.mangled, e.options), "(failed)") << e.mangled;
  // Characters left over fail only when the whole input must be consumed.
  EXPECT_EQ(demangled("_Z1fv$", backtrace_options), "(failed)");
  EXPECT_EQ(demangled("_Z1fv$", params_off), "f");
  // The first reference form names the first recorded candidate.
  EXPECT_EQ(demangled("_Z1fPiS_", backtrace_options), "f(int*, int*)");
}

TEST(DemangleTest, AmbiguousUnresolvedNameIsRetriedAsAType) {
  // Read as a prefix, "sr1A1x" swallows the "E" of the decltype and fails; read as the
  // type A followed by the name x it parses.
  EXPECT_EQ(demangled("_Z1fIiEDTsr1A1xET_", backtrace_options), "decltype (A::x) f<int>(int)");
}

// "sr <levels> E <name>", the unresolved names of templates' expressions. Every "sr" of a
// name is read alike: two in one expression used to fail. An unresolved name with template
// arguments stands bare as the function of a call, as in llvm-cxxfilt's text.
TEST(DemangleTest, UnresolvedNamesWithQualifierLevels) {
  struct {
    const char* mangled;
    const char* text;
  } cases[] = {
      {"_Z1fIiEDTclsr3stdE7declvalIRT_EEEv", "decltype (std::declval<int&>()) f<int>()"},
      {"_Z1fIiEDTclsr3stdE5beginclsr3stdE7declvalIRT_EEEEv",
       "decltype (std::begin(std::declval<int&>())) f<int>()"},
      {"_Z1fIiENSt9enable_ifIXaantsr3std12is_referenceIT_EE5valuesr3std10is_base_ofIiS1_EE5valu"
       "eEvE4typeEv",
       "std::enable_if<(!std::is_reference<int>::value)&&std::is_base_of<int, int>::value, "
       "void>::type f<int>()"},
      // Names from installed libraries (LLVM 14) that used to fail.
      {"_ZN4llvm17make_filter_rangeIRNS_10BasicBlockESt8functionIFbRNS_11InstructionEEEEENS_14i"
       "terator_rangeINS_20filter_iterator_implIDTclsr3stdE5beginclsr3stdE7declvalIRT_EEEET0_NS"
       "_6detail15fwd_or_bidi_tagISC_E4typeEEEEEOSA_SD_",
       "llvm::iterator_range<llvm::filter_iterator_impl<decltype (std::begin(std::declval<llvm::"
       "BasicBlock&>())), std::function<bool (llvm::Instruction&)>, llvm::detail::fwd_or_bidi_t"
       "ag<decltype (std::begin(std::declval<llvm::BasicBlock&>()))>::type> > llvm::make_filter"
       "_range<llvm::BasicBlock&, std::function<bool (llvm::Instruction&)> >(llvm::BasicBlock&,"
       " std::function<bool (llvm::Instruction&)>)"},
      {"_ZN4llvm17make_filter_rangeIRKNS_10BasicBlockESt8functionIFbRKNS_11InstructionEEEEENS_1"
       "4iterator_rangeINS_20filter_iterator_implIDTclsr3stdE5beginclsr3stdE7declvalIRT_EEEET0_"
       "NS_6detail15fwd_or_bidi_tagISE_E4typeEEEEEOSC_SF_",
       "llvm::iterator_range<llvm::filter_iterator_impl<decltype (std::begin(std::declval<llvm::"
       "BasicBlock const&>())), std::function<bool (llvm::Instruction const&)>, llvm::detail::fw"
       "d_or_bidi_tag<decltype (std::begin(std::declval<llvm::BasicBlock const&>()))>::type> > l"
       "lvm::make_filter_range<llvm::BasicBlock const&, std::function<bool (llvm::Instruction co"
       "nst&)> >(llvm::BasicBlock const&, std::function<bool (llvm::Instruction const&)>)"},
      {"_ZN4llvm17make_filter_rangeIRKNS_11SmallVectorINS_5MachO6TargetELj5EEESt8functionIFbRKS"
       "3_EEEENS_14iterator_rangeINS_20filter_iterator_implIDTclsr3stdE5beginclsr3stdE7declvalI"
       "RT_EEEET0_NS_6detail15fwd_or_bidi_tagISG_E4typeEEEEEOSE_SH_",
       "llvm::iterator_range<llvm::filter_iterator_impl<decltype (std::begin(std::declval<llvm::"
       "SmallVector<llvm::MachO::Target, 5u> const&>())), std::function<bool (llvm::MachO::Targe"
       "t const&)>, llvm::detail::fwd_or_bidi_tag<decltype (std::begin(std::declval<llvm::Small"
       "Vector<llvm::MachO::Target, 5u> const&>()))>::type> > llvm::make_filter_range<llvm::Sma"
       "llVector<llvm::MachO::Target, 5u> const&, std::function<bool (llvm::MachO::Target const&"
       ")> >(llvm::SmallVector<llvm::MachO::Target, 5u> const&, std::function<bool (llvm::MachO:"
       ":Target const&)>)"},
      {"_ZN4llvm17make_filter_rangeIRKNS_11SmallVectorIPKNS_13IntrinsicInstELj64EEESt8functionI"
       "FbS4_EEEENS_14iterator_rangeINS_20filter_iterator_implIDTclsr3stdE5beginclsr3stdE7declv"
       "alIRT_EEEET0_NS_6detail15fwd_or_bidi_tagISF_E4typeEEEEEOSD_SG_",
       "llvm::iterator_range<llvm::filter_iterator_impl<decltype (std::begin(std::declval<llvm::"
       "SmallVector<llvm::IntrinsicInst const*, 64u> const&>())), std::function<bool (llvm::Intr"
       "insicInst const*)>, llvm::detail::fwd_or_bidi_tag<decltype (std::begin(std::declval<llv"
       "m::SmallVector<llvm::IntrinsicInst const*, 64u> const&>()))>::type> > llvm::make_filter_"
       "range<llvm::SmallVector<llvm::IntrinsicInst const*, 64u> const&, std::function<bool (llv"
       "m::IntrinsicInst const*)> >(llvm::SmallVector<llvm::IntrinsicInst const*, 64u> const&, s"
       "td::function<bool (llvm::IntrinsicInst const*)>)"},
      {"_ZN4llvm17make_filter_rangeINS_14iterator_rangeIPKNS_14MachineOperandEEESt8functionIFbR"
       "S3_EEEENS1_INS_20filter_iterator_implIDTclsr3stdE5beginclsr3stdE7declvalIRT_EEEET0_NS_6"
       "detail15fwd_or_bidi_tagISD_E4typeEEEEEOSB_SE_",
       "llvm::iterator_range<llvm::filter_iterator_impl<decltype (std::begin(std::declval<llvm::"
       "iterator_range<llvm::MachineOperand const*>&>())), std::function<bool (llvm::MachineOper"
       "and const&)>, llvm::detail::fwd_or_bidi_tag<decltype (std::begin(std::declval<llvm::iter"
       "ator_range<llvm::MachineOperand const*>&>()))>::type> > llvm::make_filter_range<llvm::it"
       "erator_range<llvm::MachineOperand const*>, std::function<bool (llvm::MachineOperand cons"
       "t&)> >(llvm::iterator_range<llvm::MachineOperand const*>&&, std::function<bool (llvm::Ma"
       "chineOperand const&)>)"},
      {"_ZN4llvm17make_filter_rangeINS_14iterator_rangeINS_5MachO13InterfaceFile21const_symbol_"
       "iteratorEEESt8functionIFbPKNS2_6SymbolEEEEENS1_INS_20filter_iterator_implIDTclsr3stdE5b"
       "eginclsr3stdE7declvalIRT_EEEET0_NS_6detail15fwd_or_bidi_tagISF_E4typeEEEEEOSD_SG_",
       "llvm::iterator_range<llvm::filter_iterator_impl<decltype (std::begin(std::declval<llvm::"
       "iterator_range<llvm::MachO::InterfaceFile::const_symbol_iterator>&>())), std::function<b"
       "ool (llvm::MachO::Symbol const*)>, llvm::detail::fwd_or_bidi_tag<decltype (std::begin(s"
       "td::declval<llvm::iterator_range<llvm::MachO::InterfaceFile::const_symbol_iterator>&>()"
       "))>::type> > llvm::make_filter_range<llvm::iterator_range<llvm::MachO::InterfaceFile::c"
       "onst_symbol_iterator>, std::function<bool (llvm::MachO::Symbol const*)> >(llvm::iterato"
       "r_range<llvm::MachO::InterfaceFile::const_symbol_iterator>&&, std::function<bool (llvm:"
       ":MachO::Symbol const*)>)"},
      {"_ZN4llvmlsINS_18raw_string_ostreamEA2_cEENSt9enable_ifIXaantsr3std12is_referenceIT_EE5v"
       "aluesr3std10is_base_ofINS_11raw_ostreamES4_EE5valueEOS4_E4typeES6_RKT0_",
       "std::enable_if<(!std::is_reference<llvm::raw_string_ostream>::value)&&std::is_base_of<ll"
       "vm::raw_ostream, llvm::raw_string_ostream>::value, llvm::raw_string_ostream&&>::type llv"
       "m::operator<< <llvm::raw_string_ostream, char [2]>(llvm::raw_string_ostream&&, char cons"
       "t (&) [2])"},
  };
  for (auto& c : cases)
    EXPECT_EQ(demangled(c.mangled, backtrace_options), c.text) << c.mangled;
}

std::string long_name(size_t identifier_length) {
  std::string name = "_Z" + std::to_string(identifier_length);
  name.append(identifier_length, 'a');
  return name;
}

TEST(DemangleTest, LengthLimit) {
  std::string at_limit = long_name(1018); // 1,024 characters
  std::string over_limit = long_name(1019);
  ASSERT_EQ(at_limit.size(), 1024u);
  ASSERT_EQ(over_limit.size(), 1025u);
  EXPECT_EQ(demangled(at_limit.c_str(), backtrace_options), std::string(1018, 'a'));
  EXPECT_EQ(demangled(over_limit.c_str(), backtrace_options), "(failed)");
  EXPECT_EQ(demangled(over_limit.c_str(), backtrace_options | opt_no_recurse_limit),
            std::string(1019, 'a'));
}

TEST(DemangleTest, DeepNestingFailsCleanlyWithoutLimits) {
  // Without the length limit, nesting is still bounded: this must fail, not overflow the
  // stack.
  std::string deep = "_Z1f";
  deep.append(200000, 'P');
  deep += 'i';
  EXPECT_EQ(demangled(deep.c_str(), backtrace_options | opt_no_recurse_limit), "(failed)");
  // Within the printer's depth a long input demangles.
  std::string fine = "_Z1f";
  fine.append(500, 'P');
  fine += 'i';
  EXPECT_EQ(demangled(fine.c_str(), backtrace_options), "f(int" + std::string(500, '*') + ")");
}

std::string base36(int value) {
  std::string digits;
  do {
    int d = value % 36;
    digits.insert(digits.begin(), static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10));
    value /= 36;
  } while (value > 0);
  return digits;
}

TEST(DemangleTest, SharedSubtreesThatExplodeFailInsteadOfRunningForEver) {
  // Each level's function type takes the previous level twice: the text doubles with every
  // level, so it could never be printed in full.
  std::string name = "_Z1fPFvvE"; // entries 0 (the function type) and 1 (the pointer)
  for (int level = 1; level < 40; ++level) {
    std::string ref = "S" + base36(2 * level - 2) + "_"; // entry 2 * level - 1
    name += "PFv" + ref + ref + "E";
  }
  ASSERT_LE(name.size(), 1024u);
  EXPECT_EQ(demangled(name.c_str(), backtrace_options), "(failed)");
}

struct chunks {
  std::vector<std::string> pieces;
};

void collect(const char* text, size_t length, void* opaque) {
  static_cast<chunks*>(opaque)->pieces.emplace_back(text, length);
  // The printer places a NUL after each chunk although the contract does not promise it.
  EXPECT_EQ(text[length], '\0');
}

TEST(DemangleTest, LongOutputArrivesInChunksOfAtMost255Bytes) {
  std::string name = "_ZN" + std::to_string(600) + std::string(600, 'x') + "1fEv";
  chunks got;
  ASSERT_EQ(demangle_with_callback(name.c_str(), backtrace_options, collect, &got), 1);
  ASSERT_GE(got.pieces.size(), 3u);
  std::string whole;
  for (const std::string& piece : got.pieces) {
    EXPECT_LE(piece.size(), 255u);
    whole += piece;
  }
  EXPECT_EQ(whole, std::string(600, 'x') + "::f()");
  // A failed parse delivers nothing.
  chunks none;
  EXPECT_EQ(demangle_with_callback("_Z1fS_", backtrace_options, collect, &none), 0);
  EXPECT_TRUE(none.pieces.empty());
}

TEST(DemangleTest, StringFormsReportTheirAllocation) {
  size_t size = 99;
  char* text = demangle_to_string("_ZN1A1fEv", backtrace_options, &size);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "A::f()");
  // Grown by doubling from 2.
  EXPECT_EQ(size, 8u);
  std::free(text);
  EXPECT_EQ(demangle_to_string("junk", backtrace_options, &size), nullptr);
  EXPECT_EQ(size, 0u);

  char* java = demangle_java_symbol("_ZN4java4lang6Object4waitEx");
  ASSERT_NE(java, nullptr);
  EXPECT_STREQ(java, "java.lang.Object.wait(long)");
  std::free(java);
}

TEST(DemangleTest, ConstructorAndDestructorKinds) {
  struct {
    const char* mangled;
    int constructor;
    int destructor;
  } cases[] = {
      {"_ZN1AC1Ev", 1, 0}, {"_ZN1AC2Ev", 2, 0},    {"_ZN1AC5Ev", 5, 0},    {"_ZN1ACI11BEi", 1, 0},
      {"_ZN1AD0Ev", 0, 1}, {"_ZN1AD1Ev", 0, 2},    {"_ZN1AD2Ev", 0, 3},    {"_ZN1AD4Ev", 0, 4},
      {"_ZN1AD5Ev", 0, 5}, {"_ZN1AIiEC1Ev", 1, 0}, {"_ZNSaIcED2Ev", 0, 3}, {"_ZN1A1fEv", 0, 0},
      {"_ZN1AD3Ev", 0, 0}, {"_ZN1AC6Ev", 0, 0},    {"junk", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mangled_constructor_kind(c.mangled), c.constructor) << c.mangled;
    EXPECT_EQ(mangled_destructor_kind(c.mangled), c.destructor) << c.mangled;
  }
}

TEST(DemangleTest, OperatorTableIsSortedForBinarySearch) {
  for (int i = 1; i < operator_count; ++i)
    EXPECT_LT(std::strcmp(operators[i - 1].code, operators[i].code), 0) << operators[i].code;
}

TEST(DemangleTest, FillOperationsCheckTheirArguments) {
  demangle_node node{};
  node.printing = 3;
  EXPECT_EQ(fill_name_node(&node, "x", 0), 0);
  EXPECT_EQ(node.printing, 3); // untouched
  EXPECT_EQ(fill_name_node(nullptr, "x", 1), 0);
  EXPECT_EQ(fill_name_node(&node, "x", 1), 1);
  EXPECT_EQ(node.kind, name_text);
  EXPECT_EQ(node.printing, 0);
  demangle_node name{};
  EXPECT_EQ(fill_constructor_node(&node, 0, &name), 0);
  EXPECT_EQ(fill_constructor_node(&node, 6, &name), 0);
  EXPECT_EQ(fill_destructor_node(&node, 3, nullptr), 0);
  EXPECT_EQ(fill_extended_operator_node(&node, -1, &name), 0);
  EXPECT_EQ(fill_extended_operator_node(&node, 2, &name), 1);
}

// Names from this project's own binaries, one "mangled<TAB>text" per line, with texts
// checked by reading.
TEST(DemangleTest, CorpusFromOurBinaries) {
  std::ifstream in(DEMANGLE_TESTDATA "/corpus.txt");
  ASSERT_TRUE(in) << "cannot open " DEMANGLE_TESTDATA "/corpus.txt";
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    std::string mangled = line.substr(0, tab);
    EXPECT_EQ(demangled(mangled.c_str(), backtrace_options), line.substr(tab + 1)) << mangled;
    ++count;
  }
  EXPECT_GT(count, 0);
}

} // namespace

namespace {

// Many more names from our binaries: every one demangles.
TEST(DemangleTest, EveryNameFromOurBinariesDemangles) {
  std::ifstream in(DEMANGLE_TESTDATA "/names.txt");
  ASSERT_TRUE(in) << "cannot open " DEMANGLE_TESTDATA "/names.txt";
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    EXPECT_NE(demangled(line.c_str(), backtrace_options), "(failed)") << line;
    ++count;
  }
  EXPECT_GT(count, 0);
}

} // namespace
