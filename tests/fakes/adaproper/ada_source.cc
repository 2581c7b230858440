// The stand-in's reading of Ada source; see ada_source.h.
#include "tests/fakes/adaproper/ada_source.h"

#include <cctype>
#include <cstdint>

namespace fake_ada {

namespace {

enum token_kind : uint8_t { identifier, number, string_literal, character, delimiter, end_of_text };

// Offsets count bytes from the start of the text; line and column start at 1. The reader compares
// lower, so reserved words match in any case.
struct token {
  token_kind kind = end_of_text;
  std::string text;  // as written
  std::string lower; // identifiers in lower case; delimiters as written
  std::size_t offset = 0, line_start = 0;
  int line = 1, column = 1;
};

std::string lower_case(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A blank string must return early, because substr would throw on npos. The '\r' covers lines that
// end in CR LF.
std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos)
    return "";
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Bytes from 0x80 up count as letters, which keeps a UTF-8 character inside one identifier.
bool is_letter(unsigned char c) {
  return std::isalpha(c) || c >= 0x80;
}

// An apostrophe after a name is an attribute's tick ("X'First"), but after a reserved word
// it opens a character literal ("return '(';", "when '"' =>"). "all" is left out: what
// follows ".all" is a tick ("P.all'Size").
bool opens_character_literal(const std::string& lower) {
  static const char* const words[] = {
      "abort",      "abs",       "abstract",  "accept", "access",   "aliased",      "and",
      "array",      "at",        "begin",     "body",   "case",     "constant",     "declare",
      "delay",      "delta",     "digits",    "do",     "else",     "elsif",        "end",
      "entry",      "exception", "exit",      "for",    "function", "generic",      "goto",
      "if",         "in",        "interface", "is",     "limited",  "loop",         "mod",
      "new",        "not",       "null",      "of",     "or",       "others",       "out",
      "overriding", "package",   "parallel",  "pragma", "private",  "procedure",    "protected",
      "raise",      "range",     "record",    "rem",    "renames",  "requeue",      "return",
      "reverse",    "select",    "separate",  "some",   "subtype",  "synchronized", "tagged",
      "task",       "terminate", "then",      "type",   "until",    "use",          "when",
      "while",      "with",      "xor"};
  for (const char* w : words)
    if (lower == w)
      return true;
  return false;
}

// The tokens of TEXT; comment directives go to DIRECTIVES.
std::vector<token> scan(const std::string& text, std::vector<directive>& directives) {
  std::vector<token> out;
  std::size_t i = 0, line_start = 0;
  int line = 1;
  // Captures line_start by reference, so it follows the current line: offset 44 on a line starting
  // at 40 is column 5. Columns count bytes.
  auto column = [&](std::size_t at) { return static_cast<int>(at - line_start) + 1; };
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Must come before the isspace test, which also accepts a newline and would skip it without
    // counting the line.
    if (c == '\n') {
      ++line;
      line_start = ++i;
      continue;
    }
    if (std::isspace(c) || c == 26) {
      ++i;
      continue;
    }
    token t;
    t.offset = i;
    t.line_start = line_start;
    t.line = line;
    t.column = column(i);
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      std::size_t e = text.find('\n', i);
      if (e == std::string::npos)
        e = text.size();
      std::string comment = text.substr(i + 2, e - i - 2);
      // The first colon splits a directive, so its text may hold more: "--! Word: a:b" gives
      // "word" and "a:b". Without a colon it is all word.
      if (!comment.empty() && comment[0] == '!') {
        std::string body = comment.substr(1);
        std::size_t colon = body.find(':');
        directive d;
        d.word = lower_case(trim(colon == std::string::npos ? body : body.substr(0, colon)));
        d.text = colon == std::string::npos ? "" : trim(body.substr(colon + 1));
        d.line = line;
        d.column = t.column;
        directives.push_back(d);
      }
      // Stops on the newline, not after it, so that the next pass counts the line.
      i = e;
      continue;
    }
    if (is_letter(c)) {
      std::size_t e = i;
      while (e < text.size() &&
             (is_letter(static_cast<unsigned char>(text[e])) ||
              std::isdigit(static_cast<unsigned char>(text[e])) || text[e] == '_'))
        ++e;
      t.kind = identifier;
      t.text = text.substr(i, e - i);
      t.lower = lower_case(t.text);
      i = e;
    } else if (std::isdigit(c)) {
      // Takes based and real numbers such as 16#FF# and 3.14 whole, but stops before "..", so
      // 1..10 gives three tokens.
      std::size_t e = i;
      while (e < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_' ||
              text[e] == '#' || text[e] == '.') &&
             !(text[e] == '.' && e + 1 < text.size() && text[e + 1] == '.'))
        ++e;
      t.kind = number;
      t.text = t.lower = text.substr(i, e - i);
      i = e;
    } else if (c == '"') {
      // A doubled quote stands for one quote, so "a""b" has the value a"b. A literal without a
      // closing quote ends at the line's end, and no error is raised.
      std::size_t e = i + 1;
      std::string value;
      while (e < text.size() && text[e] != '\n') {
        if (text[e] == '"') {
          if (e + 1 < text.size() && text[e + 1] == '"') {
            value += '"';
            e += 2;
            continue;
          }
          break;
        }
        value += text[e++];
      }
      t.kind = string_literal;
      t.text = t.lower = value;
      i = e < text.size() && text[e] == '"' ? e + 1 : e;
    } else if (c == '\'' && i + 2 < text.size() && text[i + 2] == '\'' &&
               (out.empty() ||
                (out.back().kind == identifier ? opens_character_literal(out.back().lower)
                                               : out.back().text != ")"))) {
      // The preceding token decides. In Character'('a') the first apostrophe follows a plain name
      // and stays a tick, although another apostrophe stands two places on; the second follows "("
      // and opens the literal 'a'.
      t.kind = character;
      t.text = t.lower = text.substr(i, 3);
      i += 3;
    } else {
      static const char* const pairs[] = {
          "=>", "..", "**", ":=", "/=", ">=", "<=", "<<", ">>", "<>"};
      t.kind = delimiter;
      t.text = text.substr(i, 1);
      // A pair replaces the single character, and i then moves by the length of the text, so ":="
      // is one token.
      for (const char* p : pairs)
        if (text.compare(i, 2, p) == 0)
          t.text = p;
      t.lower = t.text;
      i += t.text.size();
    }
    out.push_back(t);
  }
  // The list ends with this token even for empty text; at() relies on that, and its offset becomes
  // the end of the last unit.
  token eot;
  eot.offset = text.size();
  eot.line_start = line_start;
  eot.line = line;
  eot.column = column(text.size());
  out.push_back(eot);
  return out;
}

class reader {
public:
  // Keeps references to both arguments, which must outlive the reader.
  reader(const std::vector<token>& tokens, source_text& result) : t_(tokens), r_(result) {}

  void run() {
    bool first = true;
    // The loop ends because read_unit either consumes tokens or fails.
    while (!failed_ && at().kind != end_of_text) {
      read_unit(first);
      first = false;
    }
    // Each unit runs to the start of what follows it.
    for (std::size_t u = 0; u < r_.units.size(); ++u) {
      // A unit ends at the next unit, or at a configuration group that comes sooner: with units at
      // 0 and 120 and a group at 90, the first ends at 90.
      std::size_t next = t_.back().offset;
      if (u + 1 < r_.units.size())
        next = r_.units[u + 1].offset;
      for (const configuration_pragmas& c : r_.configuration)
        if (c.offset > r_.units[u].offset && c.offset < next)
          next = c.offset;
      r_.units[u].end = next;
    }
  }

private:
  // Looking past the end gives the end token, so callers may look ahead without a bounds check.
  const token& at(std::size_t ahead = 0) const {
    std::size_t k = p_ + ahead;
    return k < t_.size() ? t_[k] : t_.back();
  }
  bool is(const char* word, std::size_t ahead = 0) const { return at(ahead).lower == word; }
  void advance() {
    if (p_ + 1 < t_.size())
      ++p_;
  }

  void fail(const std::string& message, const token& where) {
    // Keeps the first error; failures that follow from it do not replace it.
    if (failed_)
      return;
    failed_ = true;
    r_.error = message;
    r_.error_line = where.line;
    r_.error_column = where.column;
  }

  void expect(const char* text) {
    if (!is(text)) {
      fail(std::string("\"") + text + "\" expected", at());
      return;
    }
    advance();
  }

  // A dotted name; empty (after a failure) when there is none.
  std::string name(std::string* written = nullptr) {
    // A string literal is accepted because an operator function is named by one, as in function
    // "+". Further parts are joined while a dot is followed by an identifier.
    if (at().kind != identifier && at().kind != string_literal) {
      fail("identifier expected", at());
      return "";
    }
    std::string out = at().lower, as_written = at().text;
    advance();
    while (is(".") && at(1).kind == identifier) {
      out += "." + at(1).lower;
      as_written += "." + at(1).text;
      advance();
      advance();
    }
    if (written)
      *written = as_written;
    return out;
  }

  // Counts the parenthesis the current token opens or closes; true when it is one.
  bool count_parens(int& parens) const {
    if (is("(")) {
      ++parens;
      return true;
    }
    if (is(")")) {
      --parens;
      return true;
    }
    return false;
  }

  void skip_to_semicolon() {
    int parens = 0;
    while (at().kind != end_of_text) {
      if (!count_parens(parens) && is(";") && parens <= 0) {
        advance();
        return;
      }
      advance();
    }
    fail("\";\" expected", at());
  }

  // The names of a pragma's argument list: "pragma Elaborate (A, B.C);".
  std::vector<std::string> pragma_names() {
    std::vector<std::string> out;
    if (!is("("))
      return out;
    advance();
    while (!failed_ && !is(")") && at().kind != end_of_text) {
      if (at().kind == identifier)
        out.push_back(name());
      else
        advance();
    }
    return out;
  }

  void read_unit(bool first) {
    compilation_unit u;
    const token& start = at();
    bool started = false;
    auto mark_start = [&](const token& t) {
      if (started)
        return;
      started = true;
      u.offset = first && r_.configuration.empty() ? 0 : t.line_start;
      u.line = u.offset == 0 ? 1 : t.line;
    };
    // Pragmas before the context clause: a Source_Reference pragma belongs to the unit, the
    // others are configuration pragmas.
    bool configuration_open = false;
    while (is("pragma") && !failed_) {
      const token& pragma = at();
      std::string which = at(1).lower;
      if (which == "source_reference") {
        mark_start(pragma);
        u.source_reference = true;
        advance();
        advance();
        if (is("(")) {
          advance();
          while (!is(")") && at().kind != end_of_text) {
            if (at().kind == string_literal && r_.source_reference_file.empty())
              r_.source_reference_file = at().text;
            advance();
          }
        }
        skip_to_semicolon();
        continue;
      }
      if (started) {
        skip_to_semicolon();
        continue;
      }
      if (!configuration_open) {
        configuration_pragmas c;
        c.offset = first && r_.configuration.empty() ? 0 : pragma.line_start;
        c.line = c.offset == 0 ? 1 : pragma.line;
        r_.configuration.push_back(c);
        configuration_open = true;
      }
      skip_to_semicolon();
    }
    if (at().kind == end_of_text)
      return;
    (void)start;
    mark_start(at());
    read_context(u);
    if (failed_)
      return;
    if (is("private") &&
        (is("package", 1) || is("procedure", 1) || is("function", 1) || is("generic", 1)))
      advance();
    if (is("generic")) {
      u.is_generic = true;
      advance();
      // Formal parts end at the first header not introduced by "with".
      std::string previous;
      int parens = 0;
      while (at().kind != end_of_text) {
        if (!count_parens(parens) && parens == 0 && previous != "with" &&
            (is("package") || is("procedure") || is("function")))
          break;
        previous = at().lower;
        advance();
      }
    }
    if (is("separate")) {
      advance();
      expect("(");
      u.separate_parent = name();
      expect(")");
    }
    if (failed_)
      return;
    const token& header = at();
    if (is("package")) {
      advance();
    } else if (is("procedure") || is("function")) {
      u.is_subprogram = true;
      u.is_function = is("function");
      advance();
    } else if (!u.separate_parent.empty() && (is("task") || is("protected"))) {
      // Task and protected bodies are accepted as subunits, not as library units.
      advance();
    } else {
      fail("compilation unit expected", header);
      return;
    }
    if (is("body")) {
      u.is_body = true;
      advance();
    }
    std::string written;
    std::string simple = name(&written);
    if (failed_)
      return;
    // A subunit takes its parent's name as prefix: "separate (A.B) procedure C" gives a.b.c. It
    // counts as a body.
    u.name = u.separate_parent.empty() ? simple : u.separate_parent + "." + simple;
    u.written_name = u.separate_parent.empty() ? written : u.separate_parent + "." + written;
    if (!u.separate_parent.empty())
      u.is_body = true;
    if (u.is_subprogram && is("("))
      u.has_parameters = true;
    read_unit_body(u, simple);
    if (failed_)
      return;
    // A subprogram with a body is one whose header ended in "is".
    if (u.is_subprogram && !u.is_body)
      u.is_body = subprogram_has_body_;
    r_.units.push_back(u);
  }

  void read_context(compilation_unit& u) {
    while (!failed_) {
      if (is("with") || (is("limited") && (is("with", 1) || is("private", 1))) ||
          (is("private") && is("with", 1))) {
        // The condition above looks one token ahead, so the "private" of a private package is left
        // for read_unit. Of the two modifiers, limited is the one recorded.
        bool limited = false;
        while (!is("with")) {
          limited = limited || is("limited");
          advance();
        }
        advance();
        // "with A, B.C;" gives two entries, each with its own position.
        while (!failed_) {
          context_with w;
          w.line = at().line;
          w.column = at().column;
          w.limited = limited;
          w.unit = name();
          u.withs.push_back(w);
          if (is(",")) {
            advance();
            continue;
          }
          expect(";");
          break;
        }
      } else if (is("use")) {
        skip_to_semicolon();
      } else if (is("pragma")) {
        std::string which = at(1).lower;
        advance();
        advance();
        std::vector<std::string> names = pragma_names();
        for (const std::string& n : names)
          for (context_with& w : u.withs)
            if (w.unit == n) {
              w.elaborate = w.elaborate || which == "elaborate";
              w.elaborate_all = w.elaborate_all || which == "elaborate_all";
            }
        skip_to_semicolon();
      } else {
        return;
      }
    }
  }

  // From after the unit's name to after its final ';'.
  void read_unit_body(compilation_unit& u, const std::string& unit_simple_name) {
    // Frames that an "end" closes; a declarative frame takes one "begin" without a new frame.
    struct frame {
      bool declarative;
      bool begun;
    };
    // The unit ends at the first ";" outside parentheses with no frame open. In "package body P is
    // procedure Q is begin null; end Q; end P;" the two "is" push P and Q, "begin" reuses Q's
    // frame, each "end" pops one, and the last ";" finds the stack empty.
    std::vector<frame> frames;
    // True while a header waits for its "is"; a ";" cancels it. The "is" of a type or case
    // statement finds it false and opens nothing.
    bool pending_header = true;
    std::string header_name = unit_simple_name;
    std::string previous;
    int parens = 0;
    subprogram_has_body_ = false;
    bool unit_level = true; // the unit's own header is pending
    while (at().kind != end_of_text) {
      const std::string& w = at().lower;
      // Literals are passed over first, since a string such as "begin" would otherwise match a
      // reserved word.
      if (at().kind != identifier && at().kind != delimiter) {
        previous = w;
        advance();
        continue;
      }
      if (w == "(") {
        ++parens;
      } else if (w == ")") {
        --parens;
      } else if (parens > 0) {
        // Expressions in parentheses open nothing.
      } else if (w == ";") {
        pending_header = false;
        unit_level = false;
        if (frames.empty()) {
          advance();
          return;
        }
      } else if (w == "is" && pending_header) {
        // "is separate" below the unit's own header records a stub. The words tested next mark
        // instances, abstract or null subprograms, box defaults and expression functions, which
        // have no "end" and so get no frame.
        const std::string& next = at(1).lower;
        pending_header = false;
        if (next == "separate") {
          if (!unit_level)
            u.stubs.push_back(header_name);
        } else if (next != "new" && next != "abstract" && next != "null" && next != "<>" &&
                   next != "(") {
          frames.push_back({true, false});
          if (unit_level)
            subprogram_has_body_ = true;
        }
        unit_level = false;
      } else if ((w == "package" || w == "procedure" || w == "function" || w == "task" ||
                  w == "protected" || w == "entry") &&
                 previous != "with" && previous != "access" && previous != "protected" &&
                 previous != "end") {
        pending_header = true;
        // Steps over "body" and "type", so "task type Worker" is recorded as worker.
        std::size_t k = 1;
        while (at(k).lower == "body" || at(k).lower == "type")
          ++k;
        header_name = at(k).lower;
      } else if (w == "begin") {
        // The first "begin" belongs to the declarative frame, as both share one "end". A later one
        // in that frame starts a nested block with its own.
        if (!frames.empty() && frames.back().declarative && !frames.back().begun)
          frames.back().begun = true;
        else
          frames.push_back({false, true});
      } else if (w == "declare") {
        frames.push_back({true, false});
      } else if (w == "record") {
        // "null record" has no "end", and in "end record" the frame was popped by "end" already.
        if (previous != "end" && previous != "null")
          frames.push_back({false, true});
      } else if (w == "loop" || w == "if" || w == "case" || w == "select") {
        if (previous != "end")
          frames.push_back({false, true});
      } else if (w == "do") {
        // An accept statement without "do" has no "end", so the frame opens here and not at
        // "accept".
        frames.push_back({false, true});
      } else if (w == "end") {
        if (!frames.empty())
          frames.pop_back();
      } else if (w == "pragma" && frames.size() <= 1) {
        std::string which = at(1).lower;
        if (which == "elaborate_body")
          u.elaborate_body = true;
        else if (which == "preelaborate")
          u.preelaborate = true;
        else if (which == "pure")
          u.pure = true;
        else if (which == "import" && at(2).lower == "(" && at(4).lower == "," &&
                 at(5).kind == identifier && at(6).lower == "," && at(7).kind == string_literal)
          r_.imports.push_back({at(5).lower, at(7).text});
        else if (which == "linker_options" && at(2).lower == "(" && at(3).kind == string_literal)
          u.linker_options.push_back(at(3).text);
      }
      previous = w;
      advance();
    }
    fail("unexpected end of file", at());
  }

  const std::vector<token>& t_;
  source_text& r_;
  std::size_t p_ = 0;
  bool failed_ = false;
  // Set by read_unit_body for the unit's own header and read by read_unit right after; it is reset
  // for each unit.
  bool subprogram_has_body_ = false;
};

} // namespace

source_text read_source(const std::string& text) {
  source_text result;
  std::vector<token> tokens = scan(text, result.directives);
  // After an error the result still holds the units completed before it, with their ends filled
  // in.
  reader(tokens, result).run();
  return result;
}

} // namespace fake_ada
