// The JSON encoder and decoder over described records, and fmt's record printing, through
// the same descriptions.
#include "golib/encoding/json/json.h"

#include "golib/fmt/fmt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace golib {
namespace {

// Records with hand-written Describe functions feed both json and fmt, and the tests compare the
// results as exact text. A Field call binds an output name to a member pointer, with an optional
// tag that can rename the field, drop it when empty or hide it. Expected strings follow the order
// of those calls, so reordering them breaks the tests. The encoder test runs a table of values
// through one loop, the decoder test fills the same records from text, and the last test prints
// them with fmt.
struct ModVersion {
  std::string Path, Version;
  static constexpr std::string_view GoType = "module.Version";
  static void Describe(reflect::Record<ModVersion>& r) {
    r.Field("Path", &ModVersion::Path);
    r.Field("Version", &ModVersion::Version, ",omitempty");
  }
};

// An empty vector is written as null, while an engaged optional holding an empty vector is written
// as [], which is how a record tells a nil list from an empty one. With omitempty the empty member
// is dropped instead.
struct Lists {
  std::vector<std::string> Nil;
  std::vector<std::string> Omitted;
  std::optional<std::vector<std::string>> Empty;
  std::map<std::string, std::string> ImportMap;
  static constexpr std::string_view GoType = "main.Lists";
  static void Describe(reflect::Record<Lists>& r) {
    r.Field("Nil", &Lists::Nil);
    r.Field("Omitted", &Lists::Omitted, ",omitempty");
    r.Field("Empty", &Lists::Empty);
    r.Field("ImportMap", &Lists::ImportMap, ",omitempty");
  }
};

struct Scalars {
  std::string S;
  double F = 0;
  float F32 = 0;
  int64_t I = 0;
  bool B = false;
  time::Duration D;
  time::Time T;
  std::vector<uint8_t> Bytes;
  std::string Hidden;
  static constexpr std::string_view GoType = "main.Scalars";
  static void Describe(reflect::Record<Scalars>& r) {
    r.Field("S", &Scalars::S, ",omitempty");
    r.Field("F", &Scalars::F, ",omitempty");
    r.Field("F32", &Scalars::F32, ",omitempty");
    r.Field("I", &Scalars::I, "i,omitempty");
    r.Field("B", &Scalars::B, ",omitempty");
    r.Field("D", &Scalars::D, ",omitempty");
    r.Field("T", &Scalars::T);
    r.Field("Bytes", &Scalars::Bytes, ",omitempty");
    r.Field("Hidden", &Scalars::Hidden, "-");
  }
};

// A package error with its own JSON form: exactly ImportStack, Pos and the error's text.
struct PackageError {
  std::vector<std::string> ImportStack;
  std::string Pos;
  error Err;
  bool IsImportCycle = false;
  static constexpr std::string_view GoType = "load.PackageError";
  static void Describe(reflect::Record<PackageError>& r) {
    r.Field("ImportStack", &PackageError::ImportStack);
    r.Field("Pos", &PackageError::Pos);
    r.Field("Err", &PackageError::Err);
    r.Field("IsImportCycle", &PackageError::IsImportCycle, "-");
  }
  Result<std::string> MarshalJSON() const {
    // This local record turns Err into plain text. Marshalling it rather than *this also keeps the
    // encoder from calling this same method again without end.
    struct shape {
      std::vector<std::string> ImportStack;
      std::string Pos, Err;
      static void Describe(reflect::Record<shape>& r) {
        r.Field("ImportStack", &shape::ImportStack);
        r.Field("Pos", &shape::Pos);
        r.Field("Err", &shape::Err);
      }
    };
    return json::Marshal(shape{ImportStack, Pos, Err.Error()});
  }
};

struct PackagePublic {
  std::string Dir, ImportPath, Name;
  // A null pointer counts as empty for omitempty. When decoding, an object makes a new
  // PackageError, and a null list entry keeps its place as a null pointer.
  std::unique_ptr<PackageError> Error;
  std::vector<std::shared_ptr<PackageError>> DepsErrors;
  static constexpr std::string_view GoType = "load.PackagePublic";
  static void Describe(reflect::Record<PackagePublic>& r) {
    r.Field("Dir", &PackagePublic::Dir, ",omitempty");
    r.Field("ImportPath", &PackagePublic::ImportPath, ",omitempty");
    r.Field("Name", &PackagePublic::Name, ",omitempty");
    r.Field("Error", &PackagePublic::Error, ",omitempty");
    r.Field("DepsErrors", &PackagePublic::DepsErrors, ",omitempty");
  }
};

// Embed puts the members of Public straight into the outer JSON object, with no level of their
// own. The "-" tag hides Internal from the encoder and the decoder, but fmt still prints it.
struct Package {
  PackagePublic Public;
  struct PackageInternal {
    bool Local = true;
    static void Describe(reflect::Record<PackageInternal>& r) {
      r.Field("Local", &PackageInternal::Local);
    }
  } Internal;
  static constexpr std::string_view GoType = "load.Package";
  static void Describe(reflect::Record<Package>& r) {
    r.Embed(&Package::Public);
    r.Field("Internal", &Package::Internal, "-");
  }
};

TEST(JSON, Encoder) {
  Lists lists;
  Lists lists2;
  lists2.Empty.emplace();
  lists2.ImportMap = {{"b", "y"}, {"a", "x"}};
  ModVersion v{"x", "v1"};
  ModVersion bare{"<a&b>", ""};
  Scalars s1;
  s1.S = "line\n\ttab \x01 \xff \u2028";
  s1.F = 0.01;
  // 1e21 has no exact float value. The expected 1e+21 shows that the shortest digits are sought at
  // float precision, since the same value widened to double would need more.
  s1.F32 = 1e21f;
  s1.I = -3;
  s1.B = true;
  s1.D = time::Duration(1500);
  s1.T = time::Date(2026, time::Month::December, 27, 3, 4, 5, 500000000, time::UTC);
  s1.Bytes = {'h', 'i', '!', '?'};
  s1.Hidden = "never";
  Scalars s2;
  // 0.01 is written plainly, but 1e21 and 1e-7 switch to an exponent, with no padding zero in
  // 1e-7.
  s2.F = 1e21;
  Scalars s3;
  s3.F = 1e-7;
  Package pkg;
  pkg.Public.Dir = "/src/a";
  pkg.Public.ImportPath = "a";
  pkg.Public.Error = std::make_unique<PackageError>(
      PackageError{{"main", "a"}, "a.go:3:1", errors::New("bad <import>"), false});

  struct {
    std::string_view name;
    reflect::Value value;
    bool indent;
    std::string_view want;
  } cases[] = {
      {"nil list null, omitted empty", reflect::Value::Ref(lists), false,
       R"({"Nil":null,"Empty":null})"},
      {"present empty list, sorted keys", reflect::Value::Ref(lists2), false,
       R"({"Nil":null,"Empty":[],"ImportMap":{"a":"x","b":"y"}})"},
      {"indented record", reflect::Value::Ref(v), true,
       "{\n\t\"Path\": \"x\",\n\t\"Version\": \"v1\"\n}"},
      {"HTML escapes, omitted version", reflect::Value::Ref(bare), false,
       R"({"Path":"\u003ca\u0026b\u003e"})"},
      {"scalars", reflect::Value::Ref(s1), false,
       R"({"S":"line\n\ttab \u0001 \ufffd \u2028","F":0.01,"F32":1e+21,"i":-3,"B":true,"D":1500,)"
       R"("T":"2026-12-27T03:04:05.5Z","Bytes":"aGkhPw=="})"},
      {"1e21", reflect::Value::Ref(s2), false, R"({"F":1e+21,"T":"0001-01-01T00:00:00Z"})"},
      {"1e-7", reflect::Value::Ref(s3), false, R"({"F":1e-7,"T":"0001-01-01T00:00:00Z"})"},
      {"embedded inline, own JSON form re-indented", reflect::Value::Ref(pkg), true,
       "{\n\t\"Dir\": \"/src/a\",\n\t\"ImportPath\": \"a\",\n\t\"Error\": {\n"
       "\t\t\"ImportStack\": [\n\t\t\t\"main\",\n\t\t\t\"a\"\n\t\t],\n"
       "\t\t\"Pos\": \"a.go:3:1\",\n\t\t\"Err\": \"bad \\u003cimport\\u003e\"\n\t}\n}"},
      {"empty and nil maps in a list",
       reflect::Value::Of(std::vector<std::optional<std::map<std::string, int>>>{
           std::map<std::string, int>{}, std::nullopt}),
       true, "[\n\t{},\n\tnull\n]"},
  };
  for (const auto& c : cases) {
    auto [text, err] = c.indent ? json::MarshalIndent(c.value, "", "\t") : json::Marshal(c.value);
    EXPECT_FALSE(err) << c.name << ": " << err.Error();
    EXPECT_EQ(text, c.want) << c.name;
  }

  // A prefix starts every line but the first.
  auto [text, err] = json::MarshalIndent(v, "> ", "  ");
  EXPECT_EQ(text, "{\n>   \"Path\": \"x\",\n>   \"Version\": \"v1\"\n> }");

  Scalars bad;
  // JSON has no form for NaN. It is not zero either, so omitempty does not drop F and the encoder
  // has to refuse it.
  bad.F = std::nan("");
  EXPECT_EQ(json::Marshal(bad).err.Error(), "json: unsupported value: NaN");
}

TEST(JSON, Decoder) {
  PackagePublic p;
  error err = json::Unmarshal(R"({"importpath": "x", "Extra": 1, "dir": "/d",
      "Error": {"Pos": "p"}, "DepsErrors": [{"ImportStack": ["a"]}, null]})",
                              &p);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(p.ImportPath, "x");
  EXPECT_EQ(p.Dir, "/d");
  ASSERT_TRUE(p.Error);
  EXPECT_EQ(p.Error->Pos, "p");
  ASSERT_EQ(p.DepsErrors.size(), 2u);
  EXPECT_EQ(p.DepsErrors[0]->ImportStack, std::vector<std::string>{"a"});
  EXPECT_FALSE(p.DepsErrors[1]);

  // Embedded fields are matched inline; members that do not fit leave the rest filled.
  Package pkg;
  err = json::Unmarshal(R"({"Name": 3, "ImportPath": "y", "Internal": {"Local": false}})", &pkg);
  // The message names the outer record, load.Package, although Name is declared in the embedded
  // one.
  EXPECT_EQ(err.Error(), "json: cannot unmarshal number 3 into Go struct field "
                         "load.Package.Name of type string");
  EXPECT_EQ(pkg.Public.ImportPath, "y");
  EXPECT_TRUE(pkg.Internal.Local);

  Scalars s;
  err = json::Unmarshal(R"({"T": "2026-12-27T03:04:05.5Z", "Bytes": "aGkhPw==", "i": 7, "d": 9})",
                        &s);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(s.T.Nanosecond(), 500000000);
  EXPECT_EQ(std::string(s.Bytes.begin(), s.Bytes.end()), "hi!?");
  EXPECT_EQ(s.I, 7);
  EXPECT_EQ(s.D.Nanoseconds(), 9);

  // The offset counts bytes up to and including the one at fault: in {"a" 1} the 1 is the sixth
  // byte. Input that stops early reports its full length, 18 in the first case.
  struct {
    std::string_view text;
    std::string_view want;
    int64_t offset;
  } bad[] = {
      {R"({"ImportPath": "x")", "unexpected end of JSON input at offset 18", 18},
      {"", "unexpected end of JSON input at offset 0", 0},
      {R"({"a" 1})", "invalid character '1' at offset 6", 6},
      {std::string_view("[1,\x01]", 4), "invalid character byte 0x1 at offset 4", 4},
  };
  for (const auto& c : bad) {
    PackagePublic q;
    error e = json::Unmarshal(c.text, &q);
    ASSERT_TRUE(e) << c.text;
    EXPECT_EQ(e.Error(), c.want) << c.text;
    std::shared_ptr<const json::SyntaxError> se;
    ASSERT_TRUE(errors::As(e, &se));
    EXPECT_EQ(se->Offset, c.offset);
  }
  // Nesting stops at 10000 levels, so the bracket that would open level 10001 is reported. That
  // error shows up rather than a type mismatch with the int elements.
  std::string deep(20000, '[');
  std::vector<int> list;
  EXPECT_EQ(json::Unmarshal(deep, &list).Error(), "exceeded max depth at offset 10001");
}

TEST(Reflect, RecordsPrintThroughFmt) {
  ModVersion v{"x", "v1"};
  EXPECT_EQ(fmt::Sprintf("%v", v), "{x v1}");
  EXPECT_EQ(fmt::Sprintf("%+v|%s|%v", v, v, v), "{Path:x Version:v1}|{x v1}|{x v1}");
  EXPECT_EQ(fmt::Sprintf("%#v", v), R"(module.Version{Path:"x", Version:"v1"})");
  EXPECT_EQ(fmt::Sprintf("%v", &v), "&{x v1}");
  EXPECT_EQ(fmt::Sprint(std::vector<ModVersion>{v, {"y", ""}}), "[{x v1} {y }]");
  Lists l;
  l.ImportMap = {{"b", "2"}, {"a", "1"}};
  // fmt ignores the JSON tags, so Omitted is printed although it is empty. The unset optional
  // prints as [] like an empty vector, and map keys come out sorted.
  EXPECT_EQ(fmt::Sprintf("%+v", l), "{Nil:[] Omitted:[] Empty:[] ImportMap:map[a:1 b:2]}");
  Package pkg;
  pkg.Public.Name = "p";
  EXPECT_EQ(fmt::Sprintf("%+v", pkg),
            "{PackagePublic:{Dir: ImportPath: Name:p Error:<nil> DepsErrors:[]} "
            "Internal:{Local:true}}");
}

} // namespace
} // namespace golib
