// JSON values: exact bytes of compact and indented output, escapes, number formats, key
// order and replacement, JSON Pointers, clone, compare, kinds and downcasts.
#include "diagnostics/json/json.h"

#include "libpp/pretty-print/pretty_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string to_text(const json::value& v, bool formatted) {
  pretty_printer pp;
  v.print(&pp, formatted);
  return pp_get_formatted_text(&pp);
}

// The printer is fresh for each call, so the result holds this one pointer and nothing from an
// earlier print.
std::string pointer_of(const json::value& v) {
  pretty_printer pp;
  v.print_pointer(&pp);
  return pp_get_formatted_text(&pp);
}

// Covers the cases that matter for layout: a scalar member, a nested array with two elements, and
// a member after the array, which shows that the indentation went back.
std::unique_ptr<json::object> sample_object() {
  auto obj = std::make_unique<json::object>();
  obj->set_integer("a", 1);
  auto arr = std::make_unique<json::array>();
  arr->append(std::make_unique<json::literal>(true));
  arr->append(std::make_unique<json::literal>(json::JSON_NULL));
  obj->set("b", std::move(arr));
  obj->set_string("c", "text");
  return obj;
}

TEST(JsonPrint, CompactAndFormattedOfNestedObject) {
  auto obj = sample_object();
  EXPECT_EQ(to_text(*obj, false), R"({"a": 1, "b": [true, null], "c": "text"})");
  // The second array element lines up under the first: 1 for the outer brace, 5 for the key with
  // its quotes, colon and space, and 1 for the bracket give 7 spaces.
  EXPECT_EQ(to_text(*obj, true), "{\"a\": 1,\n"
                                 " \"b\": [true,\n"
                                 "       null],\n"
                                 " \"c\": \"text\"}");
}

TEST(JsonPrint, FormattedStartsFromPrinterIndentationAndRestoresIt) {
  auto obj = sample_object();
  pretty_printer pp;
  // Stands for a caller that has already indented. The first line gets no spaces, since only
  // separators write them; later members start at 2 + 1 = 3 and the second array element at 2 + 7
  // = 9.
  pp.indentation = 2;
  obj->print(&pp, true);
  EXPECT_EQ(pp.indentation, 2);
  EXPECT_EQ(std::string(pp_get_formatted_text(&pp)), "{\"a\": 1,\n"
                                                     "   \"b\": [true,\n"
                                                     "         null],\n"
                                                     "   \"c\": \"text\"}");
}

// Without elements no separator is written, so the brackets stay together even in formatted
// output.
TEST(JsonPrint, EmptyContainers) {
  json::object outer;
  outer.set("a", std::make_unique<json::object>());
  outer.set("b", std::make_unique<json::array>());
  EXPECT_EQ(to_text(outer, true), "{\"a\": {},\n \"b\": []}");
  json::object inner_only;
  inner_only.set("a", std::make_unique<json::object>());
  EXPECT_EQ(to_text(inner_only, true), "{\"a\": {}}");
  EXPECT_EQ(to_text(json::array(), false), "[]");
}

TEST(JsonPrint, Literals) {
  EXPECT_EQ(to_text(json::literal(true), false), "true");
  EXPECT_EQ(to_text(json::literal(false), false), "false");
  EXPECT_EQ(to_text(json::literal(json::JSON_NULL), false), "null");
}

// The float format keeps six significant digits and drops trailing zeros, so 1.0 prints as 1 and
// 123456789.0 as 1.23457e+08. It changes to an exponent below 1e-4 or when the exponent reaches 6,
// hence 1e-05 and 1e+08.
TEST(JsonPrint, Numbers) {
  struct {
    double in;
    const char* out;
  } floats[] = {
      {1e20, "1e+20"},
      {0.5, "0.5"},
      {100000000, "1e+08"},
      {1.0, "1"},
      {-0.0, "-0"},
      {1e-5, "1e-05"},
      {123456789.0, "1.23457e+08"},
      // JSON cannot spell infinities or NaN: null keeps the document valid.
      {INFINITY, "null"},
      {-INFINITY, "null"},
      {NAN, "null"},
  };
  for (const auto& c : floats)
    EXPECT_EQ(to_text(json::float_number(c.in), false), c.out) << "value " << c.in;

  struct {
    int64_t in;
    const char* out;
  } ints[] = {{0, "0"},
              {-42, "-42"},
              {INT64_MAX, "9223372036854775807"},
              {INT64_MIN, "-9223372036854775808"}};
  for (const auto& c : ints)
    EXPECT_EQ(to_text(json::integer_number(c.in), false), c.out);
}

TEST(JsonPrint, StringEscapes) {
  struct {
    // A std::string rather than a plain pointer, so that a case can carry a NUL and its true
    // length.
    std::string in;
    const char* out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      // NUL and the other control bytes as \u escapes, so the text stays valid JSON
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
      {"\xc3\xa9\xe2\x82\xac", "\"\xc3\xa9\xe2\x82\xac\""},
      {"/", "\"/\""},
      // JSON text is UTF-8: each byte that starts no valid character is U+FFFD
      {"\xff", "\"\xef\xbf\xbd\""},
      {"a\xc3(", "\"a\xef\xbf\xbd(\""},
      {"\xe2\x82", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""}, // a surrogate
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                 // overlong "/"
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
  };
  for (const auto& c : cases) {
    // The length constructor is needed here: the one that takes only a pointer would end the NUL
    // case after its first byte.
    json::string s(c.in.data(), c.in.size());
    EXPECT_EQ(to_text(s, false), c.out) << "input of " << c.in.size() << " bytes";
  }
}

TEST(JsonPrint, KeysAreEscapedLikeValues) {
  json::object obj;
  obj.set_integer("k\tey\"", 1);
  obj.set_integer("\x01", 2);
  EXPECT_EQ(to_text(obj, false), "{\"k\\tey\\\"\": 1, \"\\u0001\": 2}");
}

TEST(JsonString, LengthKeepsEmbeddedNulAndTerminates) {
  json::string s("a\0b", 3);
  EXPECT_EQ(s.get_length(), 3u);
  // Index 3 lies just behind the counted bytes, where the terminator must stand even though the
  // text has a NUL of its own at index 1.
  EXPECT_EQ(s.get_string()[3], '\0');
  json::string t("abc");
  EXPECT_EQ(t.get_length(), 3u);
  json::string empty("", 0);
  EXPECT_EQ(to_text(empty, false), "\"\"");
}

TEST(JsonObject, SetReplacesInPlaceAndKeepsOrder) {
  json::object obj;
  obj.set_integer("a", 1);
  obj.set_integer("b", 2);
  obj.set_integer("a", 3);
  // The second set of "a" changes the value but not the position: 3 is printed before "b", and the
  // key count stays 2.
  EXPECT_EQ(to_text(obj, false), R"({"a": 3, "b": 2})");
  EXPECT_EQ(obj.get_num_keys(), 2u);
  EXPECT_EQ(obj.get("a")->as_integer()->get(), 3);
  EXPECT_EQ(obj.get("missing"), nullptr);
  // replacing with a value of another kind
  obj.set("b", std::make_unique<json::object>());
  EXPECT_EQ(to_text(obj, false), R"({"a": 3, "b": {}})");
}

TEST(JsonObject, ManyKeysSurviveRehashInInsertionOrder) {
  json::object obj;
  std::string expected = "{";
  for (int i = 0; i < 200; i++) {
    // 37 and 200 have no common factor, so the 200 keys are all different. They come as k0, k37,
    // k74, k111, k148, k185, k22 and so on, an order that sorted keys would not reproduce.
    std::string key = "k" + std::to_string((i * 37) % 200);
    obj.set_integer(key.c_str(), i);
    expected += (i ? ", \"" : "\"") + key + "\": " + std::to_string(i);
  }
  expected += "}";
  EXPECT_EQ(to_text(obj, false), expected);
  for (int i = 0; i < 200; i++) {
    std::string key = "k" + std::to_string((i * 37) % 200);
    ASSERT_NE(obj.get(key.c_str()), nullptr) << key;
    EXPECT_EQ(obj.get(key.c_str())->as_integer()->get(), i);
  }
}

TEST(JsonValue, KindsAndDowncasts) {
  json::object o;
  json::array a;
  json::integer_number i(1);
  json::float_number f(1.5);
  json::string s("x");
  json::literal t(true), fl(false), n(json::JSON_NULL);
  // The values stand in the order of their kind codes, so k is both the index and the expected
  // code. Floats and literals have no downcast, which is why 3, 5, 6 and 7 expect null from all
  // four.
  const json::value* all[] = {&o, &a, &i, &f, &s, &t, &fl, &n};
  for (int k = 0; k < 8; k++) {
    SCOPED_TRACE(k);
    const json::value& v = *all[k];
    EXPECT_EQ(static_cast<int>(v.kind()), k);
    EXPECT_EQ(v.as_object() != nullptr, k == 0);
    EXPECT_EQ(v.as_array() != nullptr, k == 1);
    EXPECT_EQ(v.as_integer() != nullptr, k == 2);
    EXPECT_EQ(v.as_string() != nullptr, k == 4);
  }
  EXPECT_EQ(o.as_object(), &o);
  EXPECT_EQ(s.as_string(), &s);
}

TEST(JsonValue, PointersFromRoot) {
  json::object root;
  auto runs = std::make_unique<json::array>();
  auto run = std::make_unique<json::object>();
  auto results = std::make_unique<json::array>();
  for (int i = 0; i < 3; i++)
    results->append(std::make_unique<json::object>());
  // The plain pointer stays good through the moves below: they pass on ownership, but the object
  // itself stays at its address.
  json::value* third = (*results)[2];
  run->set("results", std::move(results));
  runs->append(std::move(run));
  root.set("runs", std::move(runs));
  // The tree was put together from the inside out, so this also shows that a pointer is worked out
  // from the parents when asked for, not stored when a value is added.
  EXPECT_EQ(pointer_of(*third), "/runs/0/results/2");
  EXPECT_EQ(pointer_of(root), "");

  root.set_integer("a/b~c", 1);
  EXPECT_EQ(pointer_of(*root.get("a/b~c")), "/a~1b~0c");
  // the token names the key it was stored under
  EXPECT_EQ(root.get("a/b~c")->get_pointer_token().m_kind, json::token::member);
}

TEST(JsonValue, ReplacedValueTakesTheKeyToken) {
  json::object root;
  root.set_integer("k", 1);
  root.set_integer("k", 2);
  EXPECT_EQ(pointer_of(*root.get("k")), "/k");
}

TEST(JsonValue, CloneIsDeepAndKeepsOrder) {
  json::object src;
  src.set_integer("z", 1);
  src.set_integer("a", 2);
  auto arr = std::make_unique<json::array>();
  arr->append(std::make_unique<json::string>("a\0b", 3));
  // Negative zero is a strict probe: it prints as -0, and compare tells it from 0.0 by its bytes.
  arr->append(std::make_unique<json::float_number>(-0.0));
  src.set("list", std::move(arr));
  std::unique_ptr<json::value> copy = src.clone();
  EXPECT_EQ(to_text(*copy, false), R"({"z": 1, "a": 2, "list": ["a\u0000b", -0]})");
  EXPECT_EQ(copy->get_pointer_token().m_parent, nullptr);
  EXPECT_EQ(json::value::compare(src, *copy), 0);
  // independent: changing the source leaves the copy alone
  src.set_integer("z", 5);
  EXPECT_EQ(copy->as_object()->get("z")->as_integer()->get(), 1);
  const json::string* s = (*copy->as_object()->get("list")->as_array())[0]->as_string();
  EXPECT_EQ(s->get_length(), 3u);
  // a cloned member is a root of a new tree but its children point at the copy
  auto sub = src.get("list")->clone();
  // The path starts at the cloned array, so it is /1 and not /list/1 as it would be in src.
  EXPECT_EQ(pointer_of(*(*sub->as_array())[1]), "/1");
}

TEST(JsonValue, CompareOrders) {
  // strcmp promises only the sign of its result, so such results are reduced to -1, 0 or 1. Exact
  // numbers are expected only where compare itself produces them.
  auto sign = [](int r) { return r < 0 ? -1 : r > 0 ? 1 : 0; };
  // different kinds: by kind code
  EXPECT_LT(json::value::compare(json::object(), json::array()), 0);
  // The kind codes are subtracted: 7 for null minus 4 for a string.
  EXPECT_EQ(json::value::compare(json::literal(json::JSON_NULL), json::string("x")), 3);
  // strings stop at an embedded NUL
  EXPECT_EQ(json::value::compare(json::string("a\0b", 3), json::string("a")), 0);
  EXPECT_EQ(sign(json::value::compare(json::string("a"), json::string("b"))), -1);
  // integers and floats
  EXPECT_EQ(
      sign(json::value::compare(json::integer_number(INT64_MIN), json::integer_number(INT64_MAX))),
      -1);
  EXPECT_EQ(json::value::compare(json::float_number(1.5), json::float_number(1.5)), 0);
  // Only inequality is checked, because the sign of a byte comparison depends on how the machine
  // stores a double.
  EXPECT_NE(json::value::compare(json::float_number(0.0), json::float_number(-0.0)), 0);
  EXPECT_EQ(json::value::compare(json::float_number(NAN), json::float_number(NAN)), 0);
  // literals of one kind are equal
  EXPECT_EQ(json::value::compare(json::literal(true), json::literal(true)), 0);

  // arrays: elementwise when the same length, else by length
  json::array a1, a2, a3;
  a1.append(std::make_unique<json::integer_number>(1));
  a2.append(std::make_unique<json::integer_number>(2));
  a3.append(std::make_unique<json::integer_number>(0));
  a3.append(std::make_unique<json::integer_number>(0));
  EXPECT_EQ(sign(json::value::compare(a1, a2)), -1);
  // a2 holds the larger number, but it has one element against two, and length is looked at first.
  EXPECT_EQ(sign(json::value::compare(a2, a3)), -1);
  EXPECT_EQ(sign(json::value::compare(a3, a1)), 1);

  // objects: by key count, then a missing key gives 1, then by values
  json::object o1, o2, o3;
  o1.set_integer("a", 1);
  o2.set_integer("b", 1);
  o3.set_integer("a", 1);
  o3.set_integer("b", 1);
  EXPECT_EQ(json::value::compare(o1, o2), 1);
  EXPECT_EQ(json::value::compare(o2, o1), 1);
  // Both hold "a" with the value 1, so the key count alone decides: 1 against 2.
  EXPECT_EQ(sign(json::value::compare(o1, o3)), -1);
  json::object o4;
  o4.set_integer("a", 2);
  EXPECT_EQ(sign(json::value::compare(o1, o4)), -1);
  // key order does not matter for equality
  json::object x, y;
  x.set_integer("p", 1);
  x.set_integer("q", 2);
  y.set_integer("q", 2);
  y.set_integer("p", 1);
  EXPECT_EQ(json::value::compare(x, y), 0);
}

TEST(JsonValue, DumpWritesToStreamWithoutNewline) {
  char* data = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&data, &size);
  ASSERT_NE(mem, nullptr);
  sample_object()->dump(mem, false);
  // The stream has to be closed before data and size are read, as open_memstream brings them up to
  // date only on a flush or close. The buffer then belongs to the test, which frees it.
  std::fclose(mem);
  EXPECT_EQ(std::string(data, size), R"({"a": 1, "b": [true, null], "c": "text"})");
  std::free(data);
}

using JsonDeathTest = ::testing::Test;

TEST_F(JsonDeathTest, NullArgumentsAreInternalErrors) {
  // Each statement runs in a child process, and the pattern is matched against its standard error.
  // This first one checks the whole message; the others check only the name of the function that
  // failed.
  EXPECT_DEATH(json::object().set(nullptr, std::make_unique<json::literal>(true)),
               "internal compiler error: in set, at .*json.cc:[0-9]+");
  EXPECT_DEATH(json::object().set("k", nullptr), "in set, at ");
  EXPECT_DEATH(json::object().get(nullptr), "in get, at ");
  EXPECT_DEATH(json::array().append(nullptr), "in append, at ");
  EXPECT_DEATH(json::array().append_string(nullptr), "in append_string, at ");
  EXPECT_DEATH(json::string(nullptr), "in string, at ");
  // A null pointer is refused even for zero bytes, since the check does not look at the length.
  EXPECT_DEATH(json::string(nullptr, 0), "in string, at ");
}

TEST_F(JsonDeathTest, UnknownLiteralCodeIsInternalError) {
  // Building the literal succeeds; the failure comes from print, which knows only true, false and
  // null.
  EXPECT_DEATH(to_text(json::literal(json::JSON_STRING), false), "in print, at ");
}

} // namespace
