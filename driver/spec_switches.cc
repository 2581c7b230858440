// Braced switch tests, switch substitution, the quoting of text for specs, and the export of
// the command line's switches to children. The group reader keeps only a pointer into the
// spec text and a few flags; bodies are copied out only when they are interpreted.
#include "driver/spec_switches.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "diagnostics/diagnostic.h"
#include "driver/command.h"
#include "driver/environment.h"
#include "driver/spec_interp.h"
#include "driver/spec_state.h"
#include "libpp/line-map/line_map.h"
#include "libutil/memory.h"

namespace driver {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

const char* skip_blanks(const char* p) {
  while (is_blank(*p))
    p++;
  return p;
}

bool is_atom_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '+' || c == ',' || c == '-' || c == '.' || c == '=' || c == '@' || c == '\\';
}

[[noreturn]] void invalid_group(const char* group, char at) {
  fatal_error(current_input_location, "braced spec %qs is invalid at %qc", group, at);
}

[[noreturn]] void invalid_body(const char* body) {
  fatal_error(current_input_location, "braced spec body %qs is invalid", body);
}

bool starts_with(const char* text, const std::string& prefix) {
  return strncmp(text, prefix.data(), prefix.size()) == 0;
}

// Form (a) of the switch test: the switch text is the atom (or starts with it, starred).
bool text_matches(const switch_entry& entry, const std::string& atom, bool starred) {
  if (!entry.text || !starts_with(entry.text, atom))
    return false;
  return starred || entry.text[atom.size()] == '\0';
}

// Walks the table in order and stops at the first row that both matches and is live. A match that
// a later switch cancelled does not count: with -O2 -O3, %{O2:A} yields nothing.
bool switch_test(const std::string& atom, bool starred) {
  const int n = static_cast<int>(atom.size());
  for (size_t i = 0; i < switch_table.size(); i++) {
    const switch_entry& entry = switch_table[i];
    if (!entry.text)
      continue;
    if (text_matches(entry, atom, starred) && switch_is_live(static_cast<int>(i), starred ? n : -1))
      return true;
    // -D NAME and -U NAME given as two words still satisfy %{DNAME}.
    if (!atom.empty() && entry.arguments && entry.arguments[0] &&
        (entry.text[0] == 'D' || entry.text[0] == 'U') && entry.text[0] == atom[0]) {
      const char* rest = atom.c_str() + 1;
      const char* argument = entry.arguments[0];
      bool match = strncmp(argument, rest, atom.size() - 1) == 0;
      // The comparison above covers just the length of the atom, so for %{DFOO:X} the argument
      // FOOBAR gets this far; an exact test then needs the bare letter as the switch text and the
      // whole argument equal.
      if (match && !starred)
        match = entry.text[1] == '\0' && strcmp(argument, rest) == 0;
      if (match && switch_is_live(static_cast<int>(i), starred ? 1 : -1))
        return true;
    }
  }
  return false;
}

bool suffix_test(const std::string& atom) {
  return current_input.suffix && atom == current_input.suffix;
}

bool language_test(const std::string& atom) {
  const compiler_entry* compiler = current_input.compiler;
  // The first character of the key is skipped and the rest must be equal: @c++ satisfies ,c++ but
  // not ,c.
  return compiler && compiler->key && compiler->key[0] && atom == compiler->key + 1;
}

// Whether BODY holds "%*" outside its nested groups.
bool body_uses_soft_match(const std::string& body) {
  int depth = 0;
  for (size_t i = 0; i < body.size(); i++) {
    char c = body[i];
    if (c == '\\') {
      i++;
    } else if (c == '{') {
      depth++;
    } else if (c == '}') {
      depth--;
    } else if (c == '%' && i + 1 < body.size()) {
      // "%{" opens a group like "{"; only "%%" hides the character after it.
      if (body[i + 1] == '*' && depth == 0)
        return true;
      if (body[i + 1] == '%')
        i++;
    }
  }
  return false;
}

} // namespace

// Decides by scanning the switches after INDEX, since only a later one can cancel it, and stores
// the verdict in the live condition. A switch added to the table afterwards is not weighed while
// that condition stays nonzero.
bool switch_is_live(int index, int prefix_length) {
  switch_entry& entry = switch_table[static_cast<size_t>(index)];
  // The removal bits count here too: switch_ignore alone (4) answers not live, while switch_live
  // with switch_ignore (5) answers live and leaves it to emit_switch to drop the switch.
  if (entry.live_condition != 0)
    return (entry.live_condition & switch_live) &&
           !(entry.live_condition & (switch_false | switch_ignore_permanently));
  // A prefix this short, as in %{O*}, lets competing switches through together and stores nothing,
  // so a longer or exact test can still decide. With -O2 -O3, %{O*} passes both on, but after
  // %{O2:A} has cached -O2 as false it passes only -O3.
  if (prefix_length == 0 || prefix_length == 1)
    return true;

  const char* text = entry.text;
  const size_t count = switch_table.size();
  if (text[0] == 'O') {
    for (size_t i = static_cast<size_t>(index) + 1; i < count; i++) {
      if (switch_table[i].text && switch_table[i].text[0] == 'O') {
        entry.validated = true;
        entry.live_condition = switch_false;
        return false;
      }
    }
  } else if (text[0] == 'W' || text[0] == 'f' || text[0] == 'm' || text[0] == 'g') {
    // The opposite form: "fx" for "fno-x", "fno-x" for "fx".
    std::string opposite(1, text[0]);
    // Offset 4 steps over the letter and "no-": fno-x gives fx, and fx gives fno-x. Only an equal
    // text cancels, so a later -fx=1 leaves -fno-x live.
    if (strncmp(text + 1, "no-", 3) == 0)
      opposite += text + 4;
    else
      opposite.append("no-").append(text + 1);
    for (size_t i = static_cast<size_t>(index) + 1; i < count; i++) {
      if (switch_table[i].text && opposite == switch_table[i].text) {
        // Being cancelled does not make an unknown option valid, so only a known one is marked
        // here, unlike the -O case above.
        if (entry.known)
          entry.validated = true;
        entry.live_condition = switch_false;
        return false;
      }
    }
  }
  entry.live_condition = switch_live;
  return true;
}

// Builds the words through do_spec_1: text passed with 1 keeps its own blanks inside the word, and
// the " " passed with 0 ends a word. Switch o with the argument "a b" thus becomes the two words
// -o and "a b".
void emit_switch(int index, bool omit_name) {
  switch_entry& entry = switch_table[static_cast<size_t>(index)];
  if (entry.live_condition & switch_ignore)
    return;
  if (!omit_name) {
    do_spec_1("-", 1, nullptr);
    do_spec_1(entry.text, 1, nullptr);
  }
  if (entry.arguments) {
    for (const char** argument = entry.arguments; *argument; argument++) {
      do_spec_1(" ", 0, nullptr);
      if (suffix_substitute) {
        // Replace the extension of the final path component.
        std::string word = *argument;
        // Without a dot after the last slash the cut stays at the end and the suffix is only
        // appended. With .d, dir/x.o is cut at 5 and becomes dir/x.d, while dir.d/file becomes
        // dir.d/file.d.
        size_t cut = word.size();
        for (size_t i = word.size(); i > 0; i--) {
          if (word[i - 1] == '/')
            break;
          if (word[i - 1] == '.') {
            cut = i - 1;
            break;
          }
        }
        word.resize(cut);
        word += suffix_substitute;
        do_spec_1(word.c_str(), 1, nullptr);
      } else {
        do_spec_1(*argument, 1, nullptr);
      }
    }
  }
  do_spec_1(" ", 0, nullptr);
  entry.validated = true;
}

// Each pass of the loop reads one term and its separator: "&" or a substitution "}" marks
// switches, "|" goes on to the next term, and ":" is followed by a body ended by ";" or "}". Once
// an alternative has matched, the rest is still parsed, so its syntax errors stay fatal and its
// spec functions still run, but its bodies are not interpreted.
const char* expand_braced_spec(const char* text) {
  const char* const group = text;
  const char* p = text;

  bool ordered_set = false; // "&" or a substitution "}" seen
  bool alternative = false; // ":" or "|" seen
  bool n_way = false;       // ";" seen
  bool matched = false;     // the current alternative
  bool all_starred = true;  // every term of the current alternative
  bool earlier_matched = false;
  bool have_match_atom = false;
  std::string match_atom;
  bool term_starts_alternative = true; // no "|" since the last ";" (or the start)

  for (;;) {
    p = skip_blanks(p);
    bool negated = false;
    if (*p == '!') {
      negated = true;
      p = skip_blanks(p + 1);
    }

    bool function_term = false;
    bool function_result = false;
    bool suffix = false;
    bool language = false;
    bool starred = false;
    std::string atom;
    if (p[0] == '%' && p[1] == ':') {
      function_term = true;
      // Called whenever it is read, matched or not.
      p = call_spec_function(p + 2, &function_result, nullptr);
      if (!p)
        return nullptr;
    } else {
      if (*p == '.') {
        suffix = true;
        p++;
      } else if (*p == ',') {
        language = true;
        p++;
      }
      while (is_atom_char(static_cast<unsigned char>(*p))) {
        if (*p == '\\') {
          if (p[1] == '\0')
            fatal_error(current_input_location, "braced spec %qs ends in escape", group);
          // The escaped character joins the atom without being read as syntax: a\:b tests for the
          // switch a:b.
          atom += p[1];
          p += 2;
        } else {
          atom += *p++;
        }
      }
      if (*p == '*') {
        starred = true;
        p++;
      }
    }
    p = skip_blanks(p);

    const char separator = *p;
    const bool empty_term = !function_term && atom.empty();

    if (separator == '&' || (separator == '}' && !alternative)) {
      if (function_term || negated || suffix || language || atom.empty() || alternative || n_way)
        invalid_group(group, separator);
      const int n = static_cast<int>(atom.size());
      // Marking first and writing at the closing "}" keeps the order of the switch table and
      // writes a switch once even when several terms match it: -Ia -Fb -Ic come out of %{I*&F*} in
      // just that order.
      for (size_t i = 0; i < switch_table.size(); i++) {
        if (text_matches(switch_table[i], atom, starred) &&
            switch_is_live(static_cast<int>(i), starred ? n : -1))
          switch_table[i].ordering = true;
      }
      ordered_set = true;
      p++;
      if (separator == '}') {
        for (size_t i = 0; i < switch_table.size(); i++) {
          if (switch_table[i].ordering) {
            switch_table[i].ordering = false;
            emit_switch(static_cast<int>(i), false);
          }
        }
        return p;
      }
      continue;
    }

    if (separator != '|' && separator != ':')
      invalid_group(group, separator);
    if (ordered_set)
      invalid_group(group, separator);

    bool otherwise = false;
    if (empty_term) {
      // "otherwise": only as the whole last alternative of an N-way choice.
      if (!n_way || separator != ':' || !term_starts_alternative || negated || suffix || language ||
          starred)
        invalid_group(group, separator);
      otherwise = true;
      if (!earlier_matched)
        matched = true;
    } else {
      if (starred && (suffix || language))
        invalid_group(group, separator);
      // Terms after a match still count: with -Sx, %{S*|T:%*} is fatal because T has no variable
      // part.
      if (!starred)
        all_starred = false;
      if (!matched && !earlier_matched) {
        bool result;
        if (function_term)
          result = function_result;
        else if (suffix)
          result = suffix_test(atom);
        else if (language)
          result = language_test(atom);
        else
          result = switch_test(atom, starred);
        if (result != negated) {
          matched = true;
          // The first matching atom is kept, since its length decides how much of each switch text
          // "%*" leaves out. A spec function has no atom, so "%*" in the body it selects is fatal.
          if (!function_term) {
            have_match_atom = true;
            match_atom = atom;
          }
        }
      }
    }
    alternative = true;
    p++;

    if (separator == '|') {
      term_starts_alternative = false;
      continue;
    }

    // The body: up to the first ";" or "}" outside nested groups.
    const char* body_start = p;
    // The scan runs even for an alternative that did not match, so a missing "}" is fatal either
    // way. In %{S:a%{S:b}c} the inner braces take the depth to 1 and back to 0, and the last "}"
    // ends the body a%{S:b}c.
    int depth = 0;
    for (;; p++) {
      const char c = *p;
      if (c == '\0')
        invalid_body(body_start);
      if (c == '\\') {
        if (p[1] == '\0')
          invalid_body(body_start);
        p++;
        continue;
      }
      if (c == '{') {
        depth++;
      } else if (c == '}') {
        if (depth == 0)
          break;
        depth--;
      } else if (c == ';' && depth == 0) {
        break;
      }
    }
    const char* body_end = p;
    while (body_end > body_start && is_blank(body_end[-1]))
      body_end--;

    if (matched && !earlier_matched) {
      std::string body(body_start, body_end);
      if (body_uses_soft_match(body)) {
        if (!all_starred || !have_match_atom)
          invalid_body(body_start);
        // The body runs once for each live switch with the matched prefix, "%*" standing for the
        // text after it; emit_switch then adds the switch's separate arguments without the name.
        // For -Ia -Ib and %{I*:-J%*}, n is 1 and the words are -Ja and -Jb.
        const int n = static_cast<int>(match_atom.size());
        for (size_t i = 0; i < switch_table.size(); i++) {
          if (!switch_table[i].text || !starts_with(switch_table[i].text, match_atom) ||
              !switch_is_live(static_cast<int>(i), n))
            continue;
          if (do_spec_1(body.c_str(), 0, switch_table[i].text + n) < 0)
            return nullptr;
          emit_switch(static_cast<int>(i), true);
          // A "%.d" in the body is meant for this switch's arguments; left set, it would also
          // rewrite those of switches written later.
          suffix_substitute = nullptr;
        }
      } else if (do_spec_1(body.c_str(), 0, nullptr) < 0) {
        return nullptr;
      }
    }

    if (*p == '}')
      return p + 1;
    // *p == ';'
    if (otherwise)
      invalid_group(group, *p);
    p++;
    n_way = true;
    earlier_matched = earlier_matched || matched;
    matched = false;
    all_starred = true;
    have_match_atom = false;
    match_atom.clear();
    term_starts_alternative = true;
  }
}

bool is_spec_special_char(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '|' || c == '%' || c == '\\';
}

namespace {

// Counts first so that one exact allocation suffices: "a b|%x" has 6 characters, 3 of them
// special, and takes 10 bytes with the terminator.
char* quote_if(char* text, bool (*special)(int)) {
  size_t extra = 0;
  for (const char* p = text; *p; p++)
    if (special(static_cast<unsigned char>(*p)))
      extra++;
  if (extra == 0)
    return text;
  char* quoted = static_cast<char*>(malloc_or_exit(strlen(text) + extra + 1));
  char* out = quoted;
  for (const char* p = text; *p; p++) {
    if (special(static_cast<unsigned char>(*p)))
      *out++ = '\\';
    *out++ = *p;
  }
  *out = '\0';
  free(text);
  return quoted;
}

bool is_blank_or_tab(int c) {
  return c == ' ' || c == '\t';
}

// Writes TEXT between apostrophes the way the readers of COLLECT_KOB_OPTIONS split it: an
// apostrophe inside becomes '\'' so that no text can end its word early.
void grow_quoted(obstack* arena, const char* text) {
  obstack_1grow(arena, '\'');
  for (const char* p = text; *p; p++) {
    if (*p == '\'')
      obstack_grow(arena, "'\\''", 4);
    else
      obstack_1grow(arena, static_cast<unsigned char>(*p));
  }
  obstack_1grow(arena, '\'');
}

} // namespace

char* quote_spec_text(char* text) {
  return quote_if(text, is_spec_special_char);
}

char* quote_spec_argument(char* text) {
  // An empty argument would leave nothing in the spec and its word would vanish. The caller gets a
  // malloc block in this case as well.
  if (text[0] == '\0') {
    free(text);
    return strdup_or_exit("%\"");
  }
  return quote_spec_text(text);
}

char* quote_blanks(char* text) {
  return quote_if(text, is_blank_or_tab);
}

void export_collect_options() {
  obstack* arena = &collect_arena;
  static const char prefix[] = "COLLECT_KOB_OPTIONS=";
  obstack_grow(arena, prefix, sizeof prefix - 1);
  bool any_row = false;
  for (size_t i = 0; i < switch_table.size(); i++) {
    const switch_entry& entry = switch_table[i];
    if (!entry.text)
      continue;
    if (any_row)
      obstack_1grow(arena, ' ');
    // Set before the row may be skipped, so a dropped switch still leaves its separator: two
    // blanks then stand between its neighbours, and a reader of the value has to accept that.
    any_row = true;
    if ((entry.live_condition & switch_ignore) && !(entry.live_condition & switch_keep_for_driver))
      continue;
    std::string word = std::string("-") + entry.text;
    grow_quoted(arena, word.c_str());
    if (entry.arguments) {
      for (const char** argument = entry.arguments; *argument; argument++) {
        obstack_1grow(arena, ' ');
        grow_quoted(arena, *argument);
      }
    }
  }
  if (dump_dir) {
    if (any_row)
      obstack_1grow(arena, ' ');
    grow_quoted(arena, "-dumpdir");
    obstack_1grow(arena, ' ');
    grow_quoted(arena, dump_dir);
  }
  obstack_1grow(arena, 0);
  env_manager::xput(static_cast<const char*>(obstack_finish(arena)));
}

} // namespace driver
