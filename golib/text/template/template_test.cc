// Text templates over described records: the go command's usage template over a small
// command tree, and the language's actions and functions as a table.
#include "golib/text/template/template.h"

#include "golib/strings/strings.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <gtest/gtest.h>

namespace golib {
namespace {

using reflect::Value;
using template_::Template;

// Templates are parsed and run over two described record types, and the exact output or error text
// is compared. A small command tree goes through a long usage text, while a record with a map, a
// list, a pointer and methods serves the table cases. A run registers any extra functions first,
// then parses, then executes into a string, because names of functions are checked while parsing.
// Failures are split by the step that must report them: parsing, execution or the output writer.
struct Cmd {
  std::string UsageLine, Short, Long;
  bool run = false;
  // A command owns its subcommands, so dropping the root frees the whole tree.
  std::vector<std::unique_ptr<Cmd>> Commands;
  static constexpr std::string_view GoType = "*base.Command";

  bool Runnable() const { return run; }
  // Cuts the usage line at the first " [" and drops the leading "go ": "go mod tidy [-v]" becomes
  // "go mod tidy" and then "mod tidy".
  std::string LongName() const {
    std::string_view name = UsageLine;
    if (size_t i = name.find(" ["); i != std::string_view::npos)
      name = name.substr(0, i);
    // A bare "go" has no trailing space, so TrimPrefix would leave it as it is and the root would
    // be named in its own help line.
    if (name == "go")
      return "";
    return std::string(strings::TrimPrefix(name, "go "));
  }
  // Takes the last word of LongName, so "mod tidy" gives "tidy"; a name without a space, such as
  // "environment", is returned whole.
  std::string Name() const {
    std::string name = LongName();
    if (size_t i = name.rfind(' '); i != std::string::npos)
      name = name.substr(i + 1);
    return name;
  }
  // Templates find members by the strings registered here. The run flag is not registered, so
  // kUsage asks for it through Runnable.
  static void Describe(reflect::Record<Cmd>& r) {
    r.Field("UsageLine", &Cmd::UsageLine);
    r.Field("Short", &Cmd::Short);
    r.Field("Long", &Cmd::Long);
    r.Field("Commands", &Cmd::Commands);
    r.Method("Runnable", &Cmd::Runnable);
    r.Method("LongName", &Cmd::LongName);
    r.Method("Name", &Cmd::Name);
  }
};

// Long and Commands stay empty; a caller that needs subcommands appends them to the result.
std::unique_ptr<Cmd> cmd(std::string usage, std::string short_text, bool run) {
  auto c = std::make_unique<Cmd>();
  c->UsageLine = std::move(usage);
  c->Short = std::move(short_text);
  c->run = run;
  return c;
}

// Splits the children in two: those that run or have subcommands are listed as commands, and those
// with neither become help topics. The topics part is printed just for the command whose usage
// line is exactly "go". Names are padded to 11 columns in the first list and 15 in the second,
// which fixes the spacing in the expected texts.
constexpr std::string_view kUsage =
    "{{.Long | trim}}\n\nUsage:\n\n\t{{.UsageLine}} <command> [arguments]\n\nThe commands "
    "are:\n{{range .Commands}}{{if or (.Runnable) .Commands}}\n\t{{.Name | printf \"%-11s\"}} "
    "{{.Short}}{{end}}{{end}}\n\nUse \"go help{{with .LongName}} {{.}}{{end}} <command>\" for "
    "more information about a command.\n{{if eq (.UsageLine) \"go\"}}\nAdditional help "
    "topics:\n{{range .Commands}}{{if and (not .Runnable) (not .Commands)}}\n\t{{.Name | "
    "printf \"%-15s\"}} {{.Short}}{{end}}{{end}}\n\nUse \"go help{{with .LongName}} "
    "{{.}}{{end}} <topic>\" for more information about that topic.\n{{end}}\n";

template_::FuncMap help_funcs() {
  return {
      {"trim",
       template_::MakeFunc([](std::string s) { return std::string(strings::TrimSpace(s)); })},
      {"capitalize", template_::MakeFunc([](std::string s) {
         // The first character is decoded as a whole rune, so a multi-byte letter is not split.
         // Empty input returns first, as there is no rune to decode.
         if (s.empty())
           return s;
         auto d = utf8::DecodeRuneInString(s);
         std::string out;
         utf8::AppendRune(out, unicode::ToTitle(d.r));
         // d.size is the byte length of the decoded rune, so the rest of the text starts right
         // after it.
         return out + s.substr(d.size);
       })},
  };
}

TEST(Template, UsageOfCommandTree) {
  Cmd root;
  root.UsageLine = "go";
  // The surrounding newlines and spaces must be gone from the output, which shows that trim ran.
  root.Long = "\n  Go is a tool for managing Go source code.\n\n";
  root.Commands.push_back(cmd("go build [-o output] [packages]", "compile packages", true));
  // "mod" does not run by itself but has a child, so it belongs among the commands. "environment"
  // below has neither and must appear as a topic.
  auto mod = cmd("go mod", "module maintenance", false);
  mod->Commands.push_back(cmd("go mod tidy [-v]", "add missing and remove unused modules", true));
  root.Commands.push_back(std::move(mod));
  root.Commands.push_back(cmd("environment", "environment variables", false));

  Template t("top");
  t.Funcs(help_funcs());
  // An error converts to true when it is set, so ASSERT_FALSE means success.
  ASSERT_FALSE(t.Parse(kUsage));
  std::string out;
  error err = t.Execute(out, root);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(out, "Go is a tool for managing Go source code.\n\nUsage:\n\n\tgo <command> "
                 "[arguments]\n\nThe commands are:\n\n\tbuild       compile packages\n\tmod      "
                 "   module maintenance\n\nUse \"go help <command>\" for more information about "
                 "a command.\n\nAdditional help topics:\n\n\tenvironment     environment "
                 "variables\n\nUse \"go help <topic>\" for more information about that "
                 "topic.\n\n");

  // Execute appends to out, so the text of the earlier run has to be cleared first. The same
  // parsed template is then run with a subcommand as dot: its Long was never set, so the text
  // opens with the blank lines, and the topics part drops out.
  out.clear();
  ASSERT_FALSE(t.Execute(out, *root.Commands[1]));
  EXPECT_EQ(out, "\n\nUsage:\n\n\tgo mod <command> [arguments]\n\nThe commands are:\n\n\ttidy     "
                 "   add missing and remove unused modules\n\nUse \"go help mod <command>\" for "
                 "more information about a command.\n\n");

  Template doc("doc");
  doc.Funcs(help_funcs());
  ASSERT_FALSE(doc.Parse("{{.Short | capitalize}}|{{\"\" | capitalize}}"));
  out.clear();
  ASSERT_FALSE(doc.Execute(out, *root.Commands[0]));
  EXPECT_EQ(out, "Compile packages|");
}

struct Item {
  std::string Name;
  int N = 0;
  std::map<std::string, int> Counts;
  std::vector<std::string> Tags;
  // Not owned: the item pointed to must outlive this one. Null ends the chain and counts as false
  // in if and with.
  Item* Next = nullptr;
  static constexpr std::string_view GoType = "main.Item";
  // Returns an error on every call, so a case that succeeds with .Fail in its text proves that the
  // argument was not evaluated.
  Result<std::string> Fail() const { return {"", errors::New("it broke")}; }
  // Takes two arguments of different types to exercise argument conversion: "bo" and 2 give "hi
  // bo;hi bo;", and a count of zero or less gives no text.
  std::string Greet(std::string who, int times) const {
    std::string s;
    for (int i = 0; i < times; ++i)
      s += "hi " + who + ";";
    return s;
  }
  static void Describe(reflect::Record<Item>& r) {
    r.Field("Name", &Item::Name);
    r.Field("N", &Item::N);
    r.Field("Counts", &Item::Counts);
    r.Field("Tags", &Item::Tags);
    r.Field("Next", &Item::Next);
    r.Method("Fail", &Item::Fail);
    r.Method("Greet", &Item::Greet);
  }
};

TEST(Template, Actions) {
  Item next{"second", 2, {}, {}, nullptr};
  // The keys are given out of order on purpose; ranging over the map must yield a, b, c.
  Item item{"first", 3, {{"b", 2}, {"a", 1}, {"c", 3}}, {"x", "y", "z"}, &next};
  template_::FuncMap funcs = {
      {"join", template_::MakeFunc([](std::vector<std::string> l, std::string sep) {
         return strings::Join(l, sep);
       })},
  };
  // Every text runs against the same item, so the expected values come from its fields. In "and 1
  // 0 .Fail" evaluation must stop at the 0, or the run would end with the error from Fail.
  struct {
    std::string_view text;
    std::string_view want;
  } cases[] = {
      {"{{range $k, $v := .Counts}}{{$k}}={{$v}};{{end}}", "a=1;b=2;c=3;"},
      {"{{range .Counts}}{{.}}{{end}}", "123"},
      {"a  {{- .Name -}}  \n b", "afirstb"},
      {"{{printf \"%q\" .Name}}", "\"first\""},
      {"{{.Name | printf \"%q\"}}", "\"first\""},
      {"{{if eq .N 1}}one{{else if eq .N 3}}three{{else}}other{{end}}", "three"},
      {"{{if .Tags}}tags{{end}}{{if .Next.Next}}no{{else}} none{{end}}", "tags none"},
      {"{{with .Next}}{{.Name}} {{.N}}{{end}}{{with .Next.Next}}x{{else}}-{{end}}", "second 2-"},
      {"{{range $i, $t := .Tags}}{{if $i}},{{end}}{{$i}}{{$t}}{{end}}", "0x,1y,2z"},
      {"{{range .Tags}}{{if eq . \"y\"}}{{continue}}{{end}}{{if eq . \"z\"}}{{break}}{{end}}"
       "{{.}}{{end}}",
       "x"},
      {"{{range .Next.Tags}}{{.}}{{else}}empty{{end}}", "empty"},
      {"{{$x := .N}}{{$x}}{{$x = 5}}{{$x}}{{$}}", "35{first 3 map[a:1 b:2 c:3] [x y z] 0x"},
      {"{{define \"T\"}}<{{.}}>{{end}}{{template \"T\" .Name}}{{block \"B\" .N}}[{{.}}]{{end}}",
       "<first>[3]"},
      {"{{/* a comment */}}x{{- /* trimmed */ -}} y", "xy"},
      {"{{and 1 0 .Fail}} {{or 0 \"\" \"z\"}} {{not .Name}} {{len .Tags}} {{len .Counts}}",
       "0 z false 3 3"},
      {"{{index .Tags 1}} {{index .Counts \"b\"}} {{index .Counts \"q\"}} {{slice .Name 1 3}} "
       "{{slice .Tags 1}}",
       "y 2 0 ir [y z]"},
      {"{{print 1 2 \"a\" \"b\"}}|{{println .N}}|{{printf \"%5.1f|%x\" 3.14159 255}}",
       "1 2ab|3\n|  3.1|ff"},
      {"{{lt 1 2}} {{le 2 2}} {{gt \"b\" \"a\"}} {{ge 1.5 2.0}} {{ne .N 3}} {{eq .N 1 2 3}}",
       "true true true false false true"},
      {"{{html \"<a href='x'>&\"}} {{js \"it's <b>\"}} {{urlquery \"a b&c\"}}",
       "&lt;a href=&#39;x&#39;&gt;&amp; it\\'s \\u003Cb\\u003E a+b%26c"},
      {"{{join .Tags \", \"}} {{.Greet \"bo\" 2}} {{(.Next).Name}} {{.Next.Name | len}}",
       "x, y, z hi bo;hi bo; second 6"},
      {"{{.Counts.b}} {{.Counts.zz}} {{-3}} {{'a'}} {{0x10}} {{1e3}} {{true}} {{nil | print}}",
       "2 0 -3 97 16 1000 true <nil>"},
      {"{{.Next}}", "{second 2 map[] [] <nil>}"},
  };
  for (const auto& c : cases) {
    // A new template for each case keeps names made by define and block from reaching the next
    // one.
    Template t("t");
    t.Funcs(funcs);
    error err = t.Parse(c.text);
    ASSERT_FALSE(err) << c.text << ": " << err.Error();
    std::string out;
    err = t.Execute(out, item);
    EXPECT_FALSE(err) << c.text << ": " << err.Error();
    std::string want(c.want);
    // This case prints the whole item, whose Next pointer shows as an address that differs between
    // runs. When the known start matches, want is replaced by the full output and the comparison
    // passes; otherwise it stays and the failure shows both texts.
    if (c.text.starts_with("{{$x"))
      want = out.substr(0, want.size()) == want ? out : want; // ends in an address
    EXPECT_EQ(out, want) << c.text;
  }
}

TEST(Template, Errors) {
  // Next is null here, which is what makes .Next.Name fail.
  Item item{"first", 3, {}, {}, nullptr};
  // These texts must parse and fail when run. Positions are line and column, with lines counted
  // from 1 and columns from 0: in "{{.Fail}}" the field starts after two braces, hence 1:2.
  struct {
    std::string_view text;
    std::string_view want;
  } exec[] = {
      {"x\n  {{.Missing}}",
       "template: t:2:4: executing \"t\" at <.Missing>: can't evaluate field Missing in type "
       "main.Item"},
      {"{{.Fail}}", "template: t:1:2: executing \"t\" at <.Fail>: error calling Fail: it broke"},
      {"{{.Next.Name}}",
       "template: t:1:2: executing \"t\" at <.Next.Name>: nil pointer evaluating *main.Item.Name"},
      {"{{index .Tags 5}}",
       "template: t:1:2: executing \"t\" at <index>: error calling index: index out of range: 5"},
      {"{{.Greet 1 2}}",
       "template: t:1:2: executing \"t\" at <.Greet>: error calling Greet: wrong type for "
       "value; expected string; got int"},
      {"{{template \"none\"}}",
       "template: t:1:2: executing \"t\" at <template none>: no such template \"none\""},
      {"{{define \"r\"}}{{template \"r\"}}{{end}}{{template \"r\"}}",
       "template: r:1:16: executing \"r\" at <template r>: exceeded maximum template depth "
       "(1000)"},
      {"{{lt true false}}",
       "template: t:1:2: executing \"t\" at <lt>: error calling lt: invalid type for comparison"},
  };
  for (const auto& c : exec) {
    Template t("t");
    ASSERT_FALSE(t.Parse(c.text)) << c.text;
    std::string out;
    error err = t.Execute(out, item);
    ASSERT_TRUE(err) << c.text;
    EXPECT_EQ(err.Error(), c.want) << c.text;
  }
  // These texts must be refused by Parse itself, whose messages carry the line but no column.
  struct {
    std::string_view text;
    std::string_view want;
  } parse[] = {
      {"{{nofunc 1}}", "template: t:1: function \"nofunc\" not defined"},
      {"a\n{{if .N}}", "template: t:2: unexpected EOF"},
      {"{{end}}", "template: t:1: unexpected {{end}}"},
      {"{{.Name", "template: t:1: unclosed action"},
      {"{{\"abc}}", "template: t:1: unterminated quoted string"},
      {"{{$y}}", "template: t:1: undefined variable \"$y\""},
      {"{{break}}", "template: t:1: {{break}} outside {{range}}"},
      {"{{(1}}", "template: t:1: unclosed left paren"},
      {"{{}}", "template: t:1: missing value for command"},
  };
  for (const auto& c : parse) {
    Template t("t");
    error err = t.Parse(c.text);
    ASSERT_TRUE(err) << c.text;
    EXPECT_EQ(err.Error(), c.want) << c.text;
  }
  // None of the 2000 blocks is closed, yet the nesting limit must be reported and not the
  // unexpected end of the text.
  std::string deep;
  for (int i = 0; i < 2000; ++i)
    deep += "{{if 1}}";
  Template t("t");
  EXPECT_EQ(t.Parse(deep).Error(), "template: t:1: template nesting too deep");
}

// Output to a writer goes out as it is made; a failing writer's error is the result.
TEST(Template, WriterErrors) {
  // Accepts no bytes and fails on every write.
  struct failing : io::Writer {
    io::IOResult Write(std::string_view) override { return {0, errors::New("broken pipe")}; }
  } w;
  Template t("t");
  ASSERT_FALSE(t.Parse("{{range .}}{{.}}{{end}}"));
  // 5000 words of 4 bytes make 20000 bytes of output, produced by many small actions.
  std::vector<std::string> many(5000, "word");
  error err = t.Execute(w, Value::Ref(many));
  ASSERT_TRUE(err);
  // The writer's error comes back without the "template:" prefix and position that execution
  // failures get.
  EXPECT_EQ(err.Error(), "broken pipe");
}

} // namespace
} // namespace golib
