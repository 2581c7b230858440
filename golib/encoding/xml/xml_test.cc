// XML tokens: go-import meta tags in HTML pages as they come, declared character sets,
// well-formed documents with namespaces, and the errors of strict reading.
#include "golib/encoding/xml/xml.h"

#include "golib/fmt/fmt.h"
#include "golib/strings/strings.h"

#include <gtest/gtest.h>

namespace golib {
namespace {

// A reader that hands out its text a few bytes at a time and counts what was taken.
class Trickle final : public io::Reader {
public:
  // The reader owns a copy of the text, so a temporary string or a table's C string may be passed
  // in.
  explicit Trickle(std::string text) : text_(std::move(text)) {}
  io::IOResult Read(std::span<char> p) override {
    // The end is reported on a call of its own with zero bytes, never together with data. An empty
    // text gives ErrEOF on the first call.
    if (pos_ == text_.size())
      return {0, io::ErrEOF};
    // The cap of seven bytes makes tokens straddle reads: the 15 bytes of "<!DOCTYPE html>" need
    // at least three calls. The decoder has to carry a half-read token from one read to the next.
    size_t n = std::min({p.size(), text_.size() - pos_, size_t{7}});
    text_.copy(p.data(), n, pos_);
    pos_ += n;
    return {n, nullptr};
  }
  size_t taken() const { return pos_; }

private:
  std::string text_;
  size_t pos_ = 0;
};

// The three settings work together: Strict off tolerates bad markup, AutoClose lists elements that
// need no end tag, and Entity adds the named HTML characters. The tests call this before the first
// Token.
void Lenient(xml::Decoder& d) {
  d.Strict = false;
  d.AutoClose = xml::HTMLAutoClose();
  d.Entity = xml::HTMLEntity();
}

TEST(XML, MetaTagInAnUnclosedHead) {
  // The page gathers what strict reading refuses: unquoted values, an attribute without a value,
  // bare < and && in script text, an unknown entity, and meta and link elements that are never
  // closed. The 100000 letters after the body tag give the final check on taken() its meaning.
  std::string page = "<!DOCTYPE html>\n<html><head>\n"
                     "<meta charset=utf-8>\n"
                     "<link rel=stylesheet href=/s.css>\n"
                     "<script async>if (a < b && c) {}</script>\n"
                     "<title>x &mdash; y &bogus; z</title>\n"
                     "<meta name=\"go-import\" content=\"x git https://h/x\">\n"
                     "<body><p>" +
                     std::string(100000, 'z') + "</body></html>";
  Trickle r(page);
  xml::Decoder d(r);
  Lenient(d);
  std::vector<xml::StartElement> metas;
  std::string title;
  bool in_title = false;
  for (;;) {
    auto [tok, err] = d.Token();
    // The end of input is not excused here, so the test fails if the body element never turns up.
    ASSERT_FALSE(err) << err.Error();
    if (auto* s = std::get_if<xml::StartElement>(&tok)) {
      if (s->Name.Local == "body")
        break;
      if (s->Name.Local == "meta")
        metas.push_back(*s);
      // Each start element sets the flag afresh, so only text directly after the title tag is
      // gathered. The end element below clears it again.
      in_title = s->Name.Local == "title";
    } else if (auto* c = std::get_if<xml::CharData>(&tok)) {
      // Text is appended because one run of characters may come as more than one token.
      if (in_title)
        title += c->Data;
    } else if (auto* e = std::get_if<xml::EndElement>(&tok)) {
      in_title = false;
      (void)e;
    }
  }
  // The link element must not be counted. A wrong count has to stop the test here, since metas[1]
  // is used next.
  ASSERT_EQ(metas.size(), 2u);
  EXPECT_EQ(*metas[0].Get("charset"), "utf-8");
  const xml::StartElement& m = metas[1];
  ASSERT_EQ(m.Attr.size(), 2u);
  EXPECT_EQ(*m.Get("name"), "go-import");
  EXPECT_EQ(*m.Get("content"), "x git https://h/x");
  // The known entity &mdash; becomes U+2014, while the unknown &bogus; stays in the text letter
  // for letter.
  EXPECT_EQ(title, "x \u2014 y &bogus; z");
  // Reading stopped at the body: most of the page was never read.
  EXPECT_LT(r.taken(), 1000u);
}

TEST(XML, AutoCloseAndRepairedNesting) {
  // Covers an element that is never closed (p), one closed by itself (br), one with a slash (img),
  // and an end tag that doesn't match the open element (b against i).
  Trickle r("<div><p>a<br>b<img src=x.png/></div><b>c</i>");
  xml::Decoder d(r);
  Lenient(d);
  std::string seen;
  for (;;) {
    auto [tok, err] = d.Token();
    // The text ends without a </b>, yet it must finish with a plain ErrEOF; other errors fail the
    // test.
    if (errors::Is(err, io::ErrEOF))
      break;
    ASSERT_FALSE(err) << err.Error();
    if (auto* s = std::get_if<xml::StartElement>(&tok))
      seen += "<" + s->Name.Local + ">";
    else if (auto* e = std::get_if<xml::EndElement>(&tok))
      seen += "</" + e->Name.Local + ">";
    else if (auto* c = std::get_if<xml::CharData>(&tok))
      seen += c->Data;
  }
  // Both br and img yield a start and an end. The open p gets no end token when </div> arrives,
  // and the mismatched </i> comes through under its own name.
  EXPECT_EQ(seen, "<div><p>a<br></br>b<img></img></div><b>c</i>");
}

TEST(XML, DeclaredCharacterSet) {
  // The hook below refuses every name but ASCII, so the empty error in the UTF-8 row shows that
  // the decoder takes UTF-8 without the hook's consent. The first row shows the hook's error
  // wrapped in the decoder's own text.
  struct {
    const char* doc;
    const char* error; // "" when read
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a/>",
       "xml: opening charset \"iso-8859-1\": can't decode XML document using charset "
       "\"iso-8859-1\""},
      {"<?xml version='1.0' encoding='ASCII'?><a/>", ""},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", ""},
      {"<?xml version=\"1.0\"?><a/>", ""},
  };
  for (const auto& c : cases) {
    Trickle r(c.doc);
    xml::Decoder d(r);
    std::string asked;
    d.CharsetReader = [&](std::string_view charset) -> error {
      asked = std::string(charset);
      // The comparison ignores case, so the document's "ASCII" is accepted.
      if (strings::EqualFold(charset, "ascii"))
        return nullptr;
      return fmt::Errorf("can't decode XML document using charset %q", charset);
    };
    std::string got;
    for (;;) {
      auto [tok, err] = d.Token();
      // A clean end leaves got empty, which is how the table marks a document that was read.
      if (errors::Is(err, io::ErrEOF))
        break;
      if (err) {
        got = err.Error();
        break;
      }
    }
    EXPECT_EQ(got, c.error) << c.doc;
  }
  // Without a hook a declared character set fails.
  Trickle r("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a/>");
  xml::Decoder d(r);
  // The XML declaration is the first token, so the very first call already fails.
  EXPECT_EQ(d.Token().err.Error(),
            "xml: encoding \"iso-8859-1\" declared but Decoder.CharsetReader is nil");
}

TEST(XML, WellFormedDocument) {
  // The \r\n after the log tag is there to show that line ends are normalised: the expected text
  // is a single "\n".
  Trickle r("<?xml version=\"1.0\"?>\n"
            "<log xmlns:s=\"urn:svn\">\r\n"
            "<logentry revision=\"42\"><!-- c --><s:date>2024-01-02T03:04:05Z</s:date>"
            "<msg><![CDATA[a <b> &amp;]]> &lt;&#65;&#x42;&gt;</msg></logentry></log>");
  xml::Decoder d(r);
  std::vector<xml::Token> toks;
  for (;;) {
    auto [tok, err] = d.Token();
    if (errors::Is(err, io::ErrEOF))
      break;
    ASSERT_FALSE(err) << err.Error();
    toks.push_back(std::move(tok));
  }
  // The prefix s is replaced by its URI in element names, while the declaration itself stays an
  // attribute named {"xmlns", "s"}. The CDATA text keeps "&amp;" as written and is a token apart
  // from the text after it, where &#65; gives A and &#x42; gives B.
  std::vector<xml::Token> want = {
      xml::ProcInst{"xml", "version=\"1.0\""},
      xml::CharData{"\n"},
      xml::StartElement{{"", "log"}, {{{"xmlns", "s"}, "urn:svn"}}},
      xml::CharData{"\n"},
      xml::StartElement{{"", "logentry"}, {{{"", "revision"}, "42"}}},
      xml::Comment{" c "},
      xml::StartElement{{"urn:svn", "date"}, {}},
      xml::CharData{"2024-01-02T03:04:05Z"},
      xml::EndElement{{"urn:svn", "date"}},
      xml::StartElement{{"", "msg"}, {}},
      xml::CharData{"a <b> &amp;"},
      xml::CharData{" <AB>"},
      xml::EndElement{{"", "msg"}},
      xml::EndElement{{"", "logentry"}},
      xml::EndElement{{"", "log"}},
  };
  EXPECT_EQ(toks, want);
}

TEST(XML, StrictErrors) {
  struct {
    const char* doc;
    const char* error;
  } cases[] = {
      {"<a><b></a>", "XML syntax error on line 1: element <b> closed by </a>"},
      {"<a>\n</b>", "XML syntax error on line 2: element <a> closed by </b>"},
      {"</a>", "XML syntax error on line 1: unexpected end element </a>"},
      {"<a>", "XML syntax error on line 1: unexpected EOF"},
      {"<a x=1/>", "XML syntax error on line 1: unquoted or missing attribute value in element"},
      {"<a x/>", "XML syntax error on line 1: attribute name without = in element"},
      {"<a>&nbsp;</a>", "XML syntax error on line 1: invalid character entity &nbsp;"},
      {"< a/>", "XML syntax error on line 1: expected element name after <"},
      {"<?xml version=\"2.0\"?>",
       "xml: unsupported version \"2.0\"; only version 1.0 is supported"},
  };
  for (const auto& c : cases) {
    Trickle r(c.doc);
    xml::Decoder d(r);
    std::string got;
    // The bound keeps the test from hanging if no error comes: got then stays empty and the
    // comparison below fails.
    for (int i = 0; i < 100; ++i) {
      auto [tok, err] = d.Token();
      if (err) {
        got = err.Error();
        break;
      }
    }
    EXPECT_EQ(got, c.error) << c.doc;
    // The error stays.
    EXPECT_EQ(d.Token().err.Error(), got);
  }
}

} // namespace
} // namespace golib
