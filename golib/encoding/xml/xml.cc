// The XML tokenizer: a byte reader with one byte of push-back over the caller's reader, the
// markup and text scanners, and the element stack that Token keeps.
#include "golib/encoding/xml/xml.h"

#include "golib/fmt/fmt.h"
#include "golib/strings/strings.h"
#include "golib/unicode/utf8/utf8.h"

#include <span>

namespace golib::xml {

namespace {

// Bytes flow from the reader through Fill into buf_, and Get and Unget step over them one at a
// time, with -1 for the end. RawToken looks at the first byte or two and hands over to Text or
// Markup, which build one token; Token calls RawToken and adds the work that needs the open
// elements on stack_. An element closed within its own tag gives two tokens, the second held in
// pending_end_ and pending_name_ until the next call. A failure is stored in err_ and ends the
// stream, since RawToken tests it first.
bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes from 0x80 up are accepted undecoded, so UTF-8 letters in a name pass one byte at a time.
// The end value -1 fails every range.
bool IsNameStart(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameByte(int c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Splits at the first colon: "a:b:c" gives Space "a" and Local "b:c". A colon at either end makes
// no prefix, so ":a" and "a:" stay whole in Local.
Name SplitName(const std::string& s) {
  size_t colon = s.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == s.size())
    return Name{"", s};
  return Name{s.substr(0, colon), s.substr(colon + 1)};
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The value of param="value" or param='value' in a declaration's text.
std::string ProcInstParam(std::string_view param, std::string_view inst) {
  // A match counts only at the start or after white space, and when "=" follows; otherwise the
  // search goes on behind it. An unquoted or unclosed value gives "", the same as a missing one.
  for (size_t at = 0; (at = inst.find(param, at)) != std::string_view::npos; at += param.size()) {
    if (at > 0 && !IsSpace(static_cast<unsigned char>(inst[at - 1]))) // inside another word
      continue;
    size_t i = at + param.size();
    while (i < inst.size() && IsSpace(static_cast<unsigned char>(inst[i])))
      ++i;
    if (i >= inst.size() || inst[i] != '=')
      continue;
    ++i;
    while (i < inst.size() && IsSpace(static_cast<unsigned char>(inst[i])))
      ++i;
    if (i >= inst.size() || (inst[i] != '"' && inst[i] != '\''))
      return "";
    char q = inst[i];
    size_t end = inst.find(q, i + 1);
    if (end == std::string_view::npos)
      return "";
    return std::string(inst.substr(i + 1, end - i - 1));
  }
  return "";
}

// Writes r as UTF-8. For U+20AC the third branch gives 0xe0|2, 0x80|2 and 0x80|0x2c, the bytes e2
// 82 ac. Surrogates and values above 0x10ffff are not checked here; ReadEntity does so first with
// ValidXMLRune.
void AppendRune(std::string& out, uint32_t r) {
  char buf[4];
  int n = 0;
  if (r < 0x80) {
    buf[n++] = static_cast<char>(r);
  } else if (r < 0x800) {
    buf[n++] = static_cast<char>(0xc0 | r >> 6);
    buf[n++] = static_cast<char>(0x80 | (r & 0x3f));
  } else if (r < 0x10000) {
    buf[n++] = static_cast<char>(0xe0 | r >> 12);
    buf[n++] = static_cast<char>(0x80 | (r >> 6 & 0x3f));
    buf[n++] = static_cast<char>(0x80 | (r & 0x3f));
  } else {
    buf[n++] = static_cast<char>(0xf0 | r >> 18);
    buf[n++] = static_cast<char>(0x80 | (r >> 12 & 0x3f));
    buf[n++] = static_cast<char>(0x80 | (r >> 6 & 0x3f));
    buf[n++] = static_cast<char>(0x80 | (r & 0x3f));
  }
  out.append(buf, static_cast<size_t>(n));
}

bool ValidXMLRune(uint32_t r) {
  return r == 0x09 || r == 0x0a || r == 0x0d || (r >= 0x20 && r <= 0xd7ff) ||
         (r >= 0xe000 && r <= 0xfffd) || (r >= 0x10000 && r <= 0x10ffff);
}

} // namespace

// Compares the local part only, so "x:href" is found as "href" too. The pointer goes into Attr and
// is good only while that vector is unchanged.
const std::string* StartElement::Get(std::string_view local) const {
  for (const xml::Attr& a : Attr)
    if (a.Name.Local == local)
      return &a.Value;
  return nullptr;
}

const std::vector<std::string>& HTMLAutoClose() {
  static const std::vector<std::string> names = {
      "basefont", "br",      "area", "link", "img", "param", "hr",     "input", "col",
      "frame",    "isindex", "base", "meta", "wbr", "embed", "source", "track", "keygen"};
  return names;
}

const std::map<std::string, std::string>& HTMLEntity() {
  static const std::map<std::string, std::string> entities = {
      {"nbsp", "\u00a0"},   {"copy", "\u00a9"},  {"reg", "\u00ae"},    {"trade", "\u2122"},
      {"mdash", "\u2014"},  {"ndash", "\u2013"}, {"hellip", "\u2026"}, {"laquo", "\u00ab"},
      {"raquo", "\u00bb"},  {"lsquo", "\u2018"}, {"rsquo", "\u2019"},  {"ldquo", "\u201c"},
      {"rdquo", "\u201d"},  {"bull", "\u2022"},  {"middot", "\u00b7"}, {"times", "\u00d7"},
      {"deg", "\u00b0"},    {"para", "\u00b6"},  {"sect", "\u00a7"},   {"euro", "\u20ac"},
      {"pound", "\u00a3"},  {"yen", "\u00a5"},   {"cent", "\u00a2"},   {"iexcl", "\u00a1"},
      {"iquest", "\u00bf"}, {"larr", "\u2190"},  {"rarr", "\u2192"},   {"uarr", "\u2191"},
      {"darr", "\u2193"},   {"shy", "\u00ad"},   {"ensp", "\u2002"},   {"emsp", "\u2003"},
      {"thinsp", "\u2009"}, {"zwnj", "\u200c"},  {"zwj", "\u200d"}};
  return entities;
}

bool Decoder::Fill() {
  if (eof_)
    return false;
  // Keep one consumed byte for Unget.
  if (pos_ > 1) {
    // Get calls Fill once buf_ is used up, so the erase leaves the last consumed byte at index 0
    // and new data starts at 1, where pos_ points. The buffer thus stays within one chunk and a
    // byte.
    buf_.erase(0, pos_ - 1);
    pos_ = 1;
  }
  char chunk[4096];
  for (int empty = 0; empty < 100; ++empty) {
    auto [n, err] = r_.Read(std::span<char>(chunk, sizeof chunk));
    // The bytes are kept before err is looked at, because a read can bring both. A plain end of
    // input sets only eof_, leaving err_ for real failures.
    buf_.append(chunk, n);
    if (err) {
      eof_ = true;
      if (!errors::Is(err, io::ErrEOF))
        err_ = err;
      return n > 0;
    }
    if (n > 0)
      return true;
  }
  eof_ = true;
  err_ = errors::New("multiple Read calls return no data or error");
  return false;
}

// At the end nothing is consumed, so an Unget after -1 would step back over an earlier byte;
// callers test for c >= 0 first. The unsigned cast keeps byte 0xff apart from -1.
int Decoder::Get() {
  if (pos_ >= buf_.size() && !Fill())
    return -1;
  if (pos_ >= buf_.size())
    return -1;
  int c = static_cast<unsigned char>(buf_[pos_++]);
  ++offset_;
  if (c == '\n')
    ++line_;
  return c;
}

// Takes back offset_ and line_ too, so that InputOffset and the lines in errors stay in step. At
// least one consumed byte must still be in buf_.
void Decoder::Unget() {
  --pos_;
  --offset_;
  if (buf_[pos_] == '\n')
    --line_;
}

// The first error wins: when a read failure cut the input short, the caller's "unexpected EOF"
// does not replace it.
error Decoder::Fail(std::string msg) {
  if (!err_)
    err_ = MakeError<SyntaxError>(std::move(msg), line_);
  return err_;
}

bool Decoder::ReadName(std::string& out) {
  out.clear();
  int c = Get();
  if (c < 0)
    return false;
  if (!IsNameStart(c)) {
    Unget();
    return false;
  }
  out.push_back(static_cast<char>(c));
  while ((c = Get()) >= 0) {
    if (!IsNameByte(c)) {
      Unget();
      break;
    }
    out.push_back(static_cast<char>(c));
  }
  return true;
}

// After "&": appends the entity's text; false (strict) for a bad one. Not strict, what is
// not a known entity is kept as written.
bool Decoder::ReadEntity(std::string& out) {
  std::string text;
  int c;
  bool closed = false;
  while ((c = Get()) >= 0) {
    if (c == ';') {
      closed = true;
      break;
    }
    // A byte that cannot belong to a reference is pushed back, so in "a&b c" the blank is left for
    // the caller. The length limit keeps a stray "&" before a long word from collecting without
    // bound.
    if (!(IsNameByte(c) || c == '#') || text.size() > 64) {
      Unget();
      break;
    }
    text.push_back(static_cast<char>(c));
  }
  if (closed && !text.empty()) {
    if (text[0] == '#') {
      uint32_t r = 0;
      bool hex = text.size() > 1 && (text[1] == 'x');
      size_t i = hex ? 2 : 1;
      // At least one digit is needed: "&#;" and "&#x;" are bad. "&#x41;" starts at index 2 and
      // gives 4 * 16 + 1 = 65, an "A".
      bool ok = i < text.size();
      for (; ok && i < text.size(); ++i) {
        char d = text[i];
        int v = d >= '0' && d <= '9'          ? d - '0'
                : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                              : -1;
        // Testing r before the next digit keeps the multiplication within 32 bits; a last digit
        // that takes r past 0x10ffff is caught by ValidXMLRune.
        if (v < 0 || r > 0x10ffff) {
          ok = false;
          break;
        }
        r = r * (hex ? 16 : 10) + static_cast<uint32_t>(v);
      }
      if (ok && ValidXMLRune(r)) {
        AppendRune(out, r);
        return true;
      }
    } else {
      static const std::map<std::string, std::string> kXML = {
          {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"apos", "'"}, {"quot", "\""}};
      auto it = kXML.find(text);
      if (it != kXML.end()) {
        out += it->second;
        return true;
      }
      // Looked up after the five of XML, so Entity cannot redefine "amp" or "lt".
      auto jt = Entity.find(text);
      if (jt != Entity.end()) {
        out += jt->second;
        return true;
      }
    }
  }
  if (Strict) {
    Fail("invalid character entity &" + text + (closed ? ";" : " (no semicolon)"));
    return false;
  }
  out += "&" + text;
  if (closed)
    out += ";";
  return true;
}

bool Decoder::AttrValue(std::string& out) {
  out.clear();
  int c = Get();
  if (c == '"' || c == '\'') {
    int quote = c;
    while ((c = Get()) >= 0 && c != quote) {
      if (c == '&') {
        // Expanded text skips the white space rule below: a literal line end becomes a blank, but
        // "&#10;" puts a real newline in the value. An expanded quote does not end the value
        // either.
        if (!ReadEntity(out))
          return false;
      } else if (c == '<' && Strict) {
        Fail("unescaped < inside quoted string");
        return false;
      } else if (c == '\r' || c == '\n' || c == '\t') {
        // Attribute values normalise white space to blanks.
        if (c == '\r') {
          int d = Get();
          if (d >= 0 && d != '\n')
            Unget();
        }
        out.push_back(' ');
      } else {
        out.push_back(static_cast<char>(c));
      }
    }
    if (c < 0) {
      Fail("unexpected EOF");
      return false;
    }
    return true;
  }
  if (Strict) {
    if (c >= 0)
      Unget();
    Fail("unquoted or missing attribute value in element");
    return false;
  }
  // An unquoted value runs to white space or the end of the tag.
  while (c >= 0 && !IsSpace(c) && c != '>') {
    // A slash ends the value only before ">": href=/a/b> keeps "/a/b", while a=x/> gives "x" and
    // leaves "/>" for Markup to close the element.
    if (c == '/') {
      int d = Get();
      if (d >= 0)
        Unget();
      if (d == '>')
        break;
    }
    if (c == '&') {
      if (!ReadEntity(out))
        return false;
    } else {
      out.push_back(static_cast<char>(c));
    }
    c = Get();
  }
  if (c >= 0)
    Unget();
  return true;
}

Result<xml::Token> Decoder::Text(bool cdata) {
  std::string data;
  int c;
  while ((c = Get()) >= 0) {
    if (cdata) {
      // The "]]" is already in data when the ">" arrives, so it is cut off again: "a]]" becomes
      // "a".
      if (c == '>' && data.size() >= 2 && data.compare(data.size() - 2, 2, "]]") == 0) {
        data.resize(data.size() - 2);
        return {CharData{std::move(data)}, nullptr};
      }
    } else if (c == '<') {
      // Not strict, a "<" that starts no markup is text ("a < b" in a script).
      int d = Get();
      if (d >= 0)
        Unget();
      // The "<" is left for the next RawToken. Two Ungets in a row work here, because reading d
      // leaves the "<" just before it in buf_, even across a refill.
      if (Strict || d == '/' || d == '!' || d == '?' || IsNameStart(d)) {
        Unget();
        break;
      }
    } else if (c == '&') {
      if (!ReadEntity(data))
        return {xml::Token(), err_};
      continue;
    } else if (c == '>' && Strict && data.size() >= 2 &&
               data.compare(data.size() - 2, 2, "]]") == 0) {
      return {xml::Token(), Fail("unescaped ]]> not in CDATA section")};
    }
    if (c == '\r') {
      // "\r\n" and a lone "\r" are line ends.
      int d = Get();
      if (d >= 0 && d != '\n')
        Unget();
      c = '\n';
    }
    data.push_back(static_cast<char>(c));
  }
  if (c < 0 && cdata)
    return {xml::Token(), Fail("unexpected EOF in CDATA section")};
  if (Strict && !utf8::ValidString(data))
    return {xml::Token(), Fail("invalid UTF-8")};
  return {CharData{std::move(data)}, nullptr};
}

Result<xml::Token> Decoder::Markup() {
  int c = Get();
  if (c < 0)
    return {xml::Token(), Fail("unexpected EOF")};
  std::string name;
  if (c == '/') {
    if (!ReadName(name))
      return {xml::Token(), Fail("expected element name after </")};
    while ((c = Get()) >= 0 && IsSpace(c)) {
    }
    if (c != '>') {
      if (Strict)
        return {xml::Token(), Fail("invalid characters between </" + name + " and >")};
      while (c >= 0 && c != '>')
        c = Get();
    }
    return {EndElement{SplitName(name)}, nullptr};
  }
  if (c == '?') {
    if (!ReadName(name))
      return {xml::Token(), Fail("expected target name after <?")};
    std::string inst;
    int prev = 0;
    while ((c = Get()) >= 0) {
      if (prev == '?' && c == '>')
        break;
      inst.push_back(static_cast<char>(c));
      prev = c;
    }
    if (c < 0)
      return {xml::Token(), Fail("unexpected EOF")};
    // The loop breaks only after a "?" went into inst, so there is a byte to remove even for
    // "<?a?>".
    inst.pop_back(); // the "?"
    size_t lead = 0;
    while (lead < inst.size() && IsSpace(static_cast<unsigned char>(inst[lead])))
      ++lead;
    inst.erase(0, lead);
    if (name == "xml") {
      // Errors in this block go straight into err_ without Fail, so their text has no line prefix
      // as SyntaxError adds. A missing version passes.
      std::string version = ProcInstParam("version", inst);
      if (Strict && !version.empty() && version != "1.0")
        return {xml::Token(), err_ = fmt::Errorf("xml: unsupported version %q; only version 1.0 "
                                                 "is supported",
                                                 version)};
      std::string enc = ProcInstParam("encoding", inst);
      if (!enc.empty() && !strings::EqualFold(enc, "utf-8")) {
        if (!CharsetReader)
          return {xml::Token(),
                  err_ = fmt::Errorf("xml: encoding %q declared but Decoder.CharsetReader is nil",
                                     enc)};
        if (error e = CharsetReader(enc))
          return {xml::Token(), err_ = fmt::Errorf("xml: opening charset %q: %v", enc, e)};
      }
    }
    return {ProcInst{std::move(name), std::move(inst)}, nullptr};
  }
  if (c == '!') {
    c = Get();
    if (c == '-') {
      if (Get() != '-')
        return {xml::Token(), Fail("invalid sequence <!- not part of <!--")};
      std::string data;
      while ((c = Get()) >= 0) {
        data.push_back(static_cast<char>(c));
        if (data.size() >= 3 && data.compare(data.size() - 3, 3, "-->") == 0)
          break;
      }
      if (c < 0)
        return {xml::Token(), Fail("unexpected EOF")};
      data.resize(data.size() - 3);
      return {Comment{std::move(data)}, nullptr};
    }
    if (c == '[') {
      for (char want : std::string_view("CDATA[")) {
        if (Get() != static_cast<unsigned char>(want))
          return {xml::Token(), Fail("invalid <![ sequence")};
      }
      return Text(true);
    }
    // A directive: up to the ">" that balances, skipping quoted text and comments.
    std::string data;
    if (c >= 0)
      Unget();
    // Depth counts nested "<": in <!DOCTYPE a [<!ELEMENT b>]> the inner pair goes to 1 and back to
    // 0, and the last ">" ends the directive. Angle brackets in quotes do not count.
    int depth = 0;
    int quote = 0;
    while ((c = Get()) >= 0) {
      if (quote) {
        if (c == quote)
          quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '<') {
        ++depth;
      } else if (c == '>') {
        if (depth == 0)
          break;
        --depth;
      }
      data.push_back(static_cast<char>(c));
    }
    if (c < 0)
      return {xml::Token(), Fail("unexpected EOF")};
    return {Directive{std::move(data)}, nullptr};
  }
  // A start element.
  Unget();
  if (!ReadName(name))
    return {xml::Token(), Fail("expected element name after <")};
  StartElement start{SplitName(name), {}};
  for (;;) {
    while ((c = Get()) >= 0 && IsSpace(c)) {
    }
    if (c < 0)
      return {xml::Token(), Fail("unexpected EOF")};
    if (c == '/') {
      int d = Get();
      if (d == '>') {
        // The end element comes from the next RawToken call. Its name is kept as written, which
        // Token needs to match it against stack_.
        pending_end_ = true;
        pending_name_ = start.Name;
        break;
      }
      if (Strict)
        return {xml::Token(), Fail("expected /> in element")};
      if (d >= 0)
        Unget();
      continue;
    }
    if (c == '>')
      break;
    Unget();
    std::string attr;
    if (!ReadName(attr)) {
      if (Strict)
        return {xml::Token(), Fail("expected attribute name in element")};
      // ReadName has pushed the byte back; without this Get the loop would meet it again forever.
      Get(); // skip a byte that starts no name
      continue;
    }
    while ((c = Get()) >= 0 && IsSpace(c)) {
    }
    std::string value;
    if (c != '=') {
      if (Strict)
        return {xml::Token(), Fail("attribute name without = in element")};
      // A bare attribute ("<script async>") has its name as value.
      if (c >= 0)
        Unget();
      value = attr;
    } else {
      while ((c = Get()) >= 0 && IsSpace(c)) {
      }
      if (c >= 0)
        Unget();
      if (!AttrValue(value))
        return {xml::Token(), err_};
    }
    start.Attr.push_back(xml::Attr{SplitName(attr), std::move(value)});
  }
  return {std::move(start), nullptr};
}

Result<xml::Token> Decoder::RawToken() {
  if (err_)
    return {xml::Token(), err_};
  if (pending_end_) {
    pending_end_ = false;
    return {EndElement{pending_name_}, nullptr};
  }
  int c = Get();
  if (c < 0) {
    if (err_)
      return {xml::Token(), err_};
    // ErrEOF is not stored in err_; later calls get it again because eof_ stays set.
    return {xml::Token(), io::ErrEOF};
  }
  if (c != '<') {
    Unget();
    return Text(false);
  }
  if (!Strict) {
    // "<" followed by what starts no markup is text, which Text reads with it.
    int d = Get();
    if (d >= 0)
      Unget();
    if (!(d == '/' || d == '!' || d == '?' || IsNameStart(d))) {
      Unget();
      return Text(false);
    }
  }
  return Markup();
}

void Decoder::Translate(xml::Name& n, bool is_element) const {
  if (n.Space == "xmlns")
    return;
  // Without a prefix, the default namespace applies to elements but not to attributes.
  if (n.Space.empty() && !is_element)
    return;
  if (n.Space == "xml") {
    n.Space = "http://www.w3.org/XML/1998/namespace";
    return;
  }
  // The innermost element comes first, so a nearer binding hides an outer one. xmlns="" binds an
  // empty url, which takes the default namespace away again. With no match the prefix stays in
  // Space.
  for (auto open = stack_.rbegin(); open != stack_.rend(); ++open)
    for (const auto& [prefix, url] : open->bindings)
      if (prefix == n.Space) {
        n.Space = url;
        return;
      }
}

Result<xml::Token> Decoder::Token() {
  auto [tok, err] = RawToken();
  if (err) {
    if (errors::Is(err, io::ErrEOF) && Strict && !stack_.empty())
      return {xml::Token(), Fail("unexpected EOF")};
    return {xml::Token(), err};
  }
  if (auto* start = std::get_if<StartElement>(&tok)) {
    // The name is saved before Translate, so end tags are matched by the prefix as written. The
    // element is pushed before its names are translated, because its own xmlns attributes apply to
    // itself.
    Open open{start->Name, {}};
    for (const xml::Attr& a : start->Attr) {
      if (a.Name.Space == "xmlns")
        open.bindings.emplace_back(a.Name.Local, a.Value);
      else if (a.Name.Space.empty() && a.Name.Local == "xmlns")
        open.bindings.emplace_back("", a.Value);
    }
    stack_.push_back(std::move(open));
    // An element of AutoClose gets the same pending end as "/>", and its name has to be copied
    // before Translate changes it. Prefixed names are left alone.
    if (!Strict && !pending_end_) {
      std::string lower = Lower(start->Name.Local);
      for (const std::string& name : AutoClose)
        if (Lower(name) == lower && start->Name.Space.empty()) {
          pending_end_ = true;
          pending_name_ = start->Name;
          break;
        }
    }
    Translate(start->Name, true);
    for (xml::Attr& a : start->Attr)
      Translate(a.Name, false);
    return {std::move(tok), nullptr};
  }
  if (auto* end = std::get_if<EndElement>(&tok)) {
    if (stack_.empty()) {
      if (Strict)
        return {xml::Token(), Fail("unexpected end element </" +
                                   (end->Name.Space.empty() ? "" : end->Name.Space + ":") +
                                   end->Name.Local + ">")};
      Translate(end->Name, true);
      return {std::move(tok), nullptr};
    }
    if (!(stack_.back().name == end->Name)) {
      if (Strict) {
        const Name& open = stack_.back().name;
        return {xml::Token(),
                Fail("element <" + open.Local + "> closed by </" + end->Name.Local + ">")};
      }
      // Not strict: close the open elements down to the one named, when there is one.
      size_t i = stack_.size();
      while (i > 0 && !(stack_[i - 1].name == end->Name))
        --i;
      if (i == 0) {
        Translate(end->Name, true);
        return {std::move(tok), nullptr};
      }
      stack_.resize(i);
    }
    // Translated before the pop, as the bindings of the element being closed still apply to its
    // end tag.
    Translate(end->Name, true);
    stack_.pop_back();
    return {std::move(tok), nullptr};
  }
  return {std::move(tok), nullptr};
}

} // namespace golib::xml
