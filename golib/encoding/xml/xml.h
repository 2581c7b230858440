// Go's encoding/xml tokens: a pull tokenizer that reads only as far as the caller asks.
// Strict (the default) it checks well-formed XML: names, quoting, entities, nesting. Not
// strict it takes HTML pages as they come: elements left open, unquoted or bare attribute
// values, unknown entities kept as written, a "<" that starts no markup kept as text, and
// the elements of AutoClose closed at once (HTML's void elements such as "meta").
//
//   xml::Decoder d(body);
//   d.Strict = false; d.AutoClose = xml::HTMLAutoClose(); d.Entity = xml::HTMLEntity();
//   for (;;) {
//     auto [tok, err] = d.Token();   // err is io::ErrEOF at the end
//     if (auto* start = std::get_if<xml::StartElement>(&tok)) ...
//   }
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace golib::xml {

// A name: Space is the namespace (the URL a prefix was bound to, or the prefix itself when
// it was never bound), Local the rest.
struct Name {
  std::string Space, Local;
  friend bool operator==(const Name&, const Name&) = default;
};

struct Attr {
  xml::Name Name;
  std::string Value;
  friend bool operator==(const Attr&, const Attr&) = default;
};

struct StartElement {
  xml::Name Name;
  std::vector<xml::Attr> Attr;
  // The value of the first attribute with that local name, or nullptr.
  const std::string* Get(std::string_view local) const;
  friend bool operator==(const StartElement&, const StartElement&) = default;
};
struct EndElement {
  xml::Name Name;
  friend bool operator==(const EndElement&, const EndElement&) = default;
};
// Text with entities and CDATA sections decoded, line ends as "\n".
struct CharData {
  std::string Data;
  friend bool operator==(const CharData&, const CharData&) = default;
};
struct Comment {
  std::string Data;
  friend bool operator==(const Comment&, const Comment&) = default;
};
// <?target inst?>
struct ProcInst {
  std::string Target, Inst;
  friend bool operator==(const ProcInst&, const ProcInst&) = default;
};
// <!text>, such as a DOCTYPE.
struct Directive {
  std::string Data;
  friend bool operator==(const Directive&, const Directive&) = default;
};

using Token = std::variant<StartElement, EndElement, CharData, Comment, ProcInst, Directive>;

// *xml.SyntaxError: "XML syntax error on line N: MESSAGE".
class SyntaxError final : public ErrorValue {
public:
  SyntaxError(std::string msg, int line) : Msg(std::move(msg)), Line(line) {}
  std::string Error() const override {
    return "XML syntax error on line " + std::to_string(Line) + ": " + Msg;
  }
  std::string_view TypeName() const override { return "*xml.SyntaxError"; }

  std::string Msg;
  int Line;
};

// HTML's elements without content, and its named character references (a common subset).
const std::vector<std::string>& HTMLAutoClose();
const std::map<std::string, std::string>& HTMLEntity();

class Decoder {
public:
  explicit Decoder(io::Reader& r) : r_(r) {}

  bool Strict = true;
  // Elements closed as soon as they start (not strict only; names compared ignoring case).
  std::vector<std::string> AutoClose;
  // Entities beyond the five of XML, name to text.
  std::map<std::string, std::string> Entity;
  // Asked about a character set other than UTF-8 that the <?xml?> declaration names: nil
  // lets the document be read as it is, an error stops it ("xml: opening charset %q: %v").
  // Without it such a declaration fails ("xml: encoding %q declared but
  // Decoder.CharsetReader is nil").
  std::function<error(std::string_view charset)> CharsetReader;

  // The next token, element nesting checked (strict) or repaired (not strict), namespace
  // prefixes translated; io::ErrEOF after the last. An error is returned again by every
  // later call.
  Result<xml::Token> Token();
  // The next token as written: no nesting checks, no translation, no auto-close.
  Result<xml::Token> RawToken();
  // The bytes consumed so far.
  int64_t InputOffset() const { return offset_; }

private:
  int Get();
  void Unget();
  bool Fill();
  error Fail(std::string msg);
  Result<xml::Token> Markup();
  Result<xml::Token> Text(bool cdata);
  bool ReadName(std::string& out);
  bool ReadEntity(std::string& out);
  bool AttrValue(std::string& out);
  void Translate(xml::Name& n, bool is_element) const;

  io::Reader& r_;
  std::string buf_;
  size_t pos_ = 0;
  int64_t offset_ = 0;
  int line_ = 1;
  bool eof_ = false;
  error err_;
  // Open elements as written, with the namespace bindings each one made.
  struct Open {
    xml::Name name;
    std::vector<std::pair<std::string, std::string>> bindings;
  };
  std::vector<Open> stack_;
  bool pending_end_ = false;
  xml::Name pending_name_;
};

} // namespace golib::xml
