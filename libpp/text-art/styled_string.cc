// Styled text: characters with style ids, made from plain code points, from UTF-8 text
// carrying SGR and OSC 8 escape sequences, or from a formatted message.
#include <cerrno>
#include <cstring>
#include <string>

#include "libpp/display_width.h"
#include "libpp/pretty-print/format.h"
#include "libpp/text-art/types.h"
#include "libutil/check.h"

namespace text_art {

// Packs a character with its style id into one word, and turns UTF-8 text with escape sequences
// into a list of such characters. The parser is fed one decoded code point at a time: plain ones
// become characters in the current style, while finished SGR and OSC 8 sequences change that style
// and fetch its id from the registry. Formatted messages take the same path, printed first with
// colour and links on and then parsed back. The resulting ids are valid only with the registry
// that was passed in.
styled_unichar::styled_unichar(uint32_t code, bool emoji, style_id id) {
  KOB_CHECK(id < 128);
  // Bits 0 to 23 hold the code point, bit 24 the emoji variant and bits 25 to 31 the style id. The
  // letter a with the variant and id 3 gives 0x07000061.
  word_ = (code & 0xffffff) | (emoji ? 1u << 24 : 0) | (static_cast<uint32_t>(id) << 25);
}

void styled_unichar::set_style_id(style_id id) {
  KOB_CHECK(id < 128);
  // The mask keeps the low 25 bits, so the code point and the emoji flag survive. The check above
  // keeps the id from being cut off by the shift.
  word_ = (word_ & 0x1ffffff) | (static_cast<uint32_t>(id) << 25);
}

styled_text styled_text_from_char(uint32_t code, bool emoji) {
  styled_text text;
  text.chars.emplace_back(code, emoji, plain_style_id);
  return text;
}

namespace {

constexpr uint32_t esc = 0x1b;
constexpr uint32_t bel = 0x07;

// The escape-sequence parser of styled_text_from_utf8.
class escape_parser {
public:
  explicit escape_parser(style_registry* registry) : registry_(registry) {}

  // Takes one code point and moves the state machine on. A sequence may span many calls, so its
  // unfinished parts wait in parameters_, intermediates_ and osc_ until its last character
  // arrives.
  void on_char(uint32_t c) {
    switch (state_) {
    case state_text:
      if (c == esc)
        state_ = state_after_esc;
      else
        on_text(c);
      return;
    case state_after_esc:
      if (c == '[')
        state_ = state_parameters;
      else if (c == ']')
        state_ = state_osc;
      else
        on_text(c);
      return;
    case state_parameters:
      // The ranges follow the standard layout of control sequences: parameter bytes, then
      // intermediate bytes, then one final byte that names the function.
      if (c >= 0x30 && c <= 0x3f) {
        parameters_.push_back(static_cast<char>(c));
      } else if (c >= 0x20 && c <= 0x2f) {
        intermediates_.push_back(static_cast<char>(c));
        state_ = state_intermediates;
      } else if (c >= 0x40 && c <= 0x7e) {
        end_control_sequence(static_cast<char>(c));
      } else {
        on_text(c);
      }
      return;
    case state_intermediates:
      if (c >= 0x20 && c <= 0x2f)
        intermediates_.push_back(static_cast<char>(c));
      else if (c >= 0x40 && c <= 0x7e)
        end_control_sequence(static_cast<char>(c));
      else
        on_text(c);
      return;
    case state_osc:
      // The string terminator is two characters, ESC and backslash. The ESC has already been
      // stored as content when the backslash arrives, so it is removed before the command is
      // evaluated.
      if (c == '\\' && !osc_.empty() && osc_.back() == esc) {
        osc_.pop_back();
        end_osc();
      } else if (c == bel) {
        end_osc();
      } else {
        osc_.push_back(c);
      }
      return;
    }
    KOB_UNREACHABLE();
  }

  // Moves the text out, so call it once, after the last character. A sequence still open at that
  // point adds nothing to the result.
  styled_text take_result() { return std::move(result_); }

private:
  enum parser_state {
    state_text,
    state_after_esc,
    state_parameters,
    state_intermediates,
    state_osc
  };

  void on_text(uint32_t c) {
    std::vector<styled_unichar>& chars = result_.chars;
    // U+FE0F never makes a character: it marks the previous one as emoji, or is dropped at the
    // start of a text.
    if (c == 0xfe0f) {
      if (!chars.empty())
        chars.back().set_emoji_variant();
      return;
    }
    // A mark joins the previous character and takes that one's style, even if the style has
    // changed in between.
    if (is_combining_codepoint(c) && !chars.empty()) {
      chars.back().add_combining_char(c);
      return;
    }
    chars.emplace_back(c, false, current_id_);
  }

  // Has to follow a change of current_, since new characters take current_id_ and not the style
  // itself. With a full registry the id may be plain while current_ still holds the wanted style.
  void restyle() { current_id_ = style_registry_get_or_create_id(registry_, current_); }

  // Sequences with another final byte, such as J, are swallowed without effect. The buffers are
  // emptied in either case, or the next sequence would start with old parameters.
  void end_control_sequence(char final_byte) {
    if (final_byte == 'm')
      apply_sgr();
    parameters_.clear();
    intermediates_.clear();
    state_ = state_text;
  }

  void apply_sgr() {
    if (parameters_.empty()) {
      current_ = style();
      restyle();
      return;
    }
    std::vector<uint32_t> numbers;
    bool in_number = false;
    // Growth stops once the value passes 100000, so it never exceeds 1000009 and cannot wrap
    // around to a known code.
    uint32_t value = 0;
    for (char ch : parameters_) {
      if (ch >= '0' && ch <= '9') {
        // Saturate: the value only has to stay out of the known codes.
        value = value > 100000 ? value : value * 10 + static_cast<uint32_t>(ch - '0');
        in_number = true;
      } else {
        // A number is stored only if it had digits, so 1;;4 gives 1 and 4, with no 0 in between
        // that would reset the style.
        if (in_number)
          numbers.push_back(value);
        in_number = false;
        value = 0;
      }
    }
    // The last number has no separator after it to store it.
    if (in_number)
      numbers.push_back(value);

    for (size_t i = 0; i < numbers.size(); ++i) {
      uint32_t n = numbers[i];
      if (n == 0) {
        current_ = style();
      } else if (n == 1) {
        current_.bold = true;
      } else if (n == 4) {
        current_.underscore = true;
      } else if (n == 5) {
        current_.blink = true;
      } else if (n >= 30 && n <= 37) {
        // The names start with the default colour at 0, so the codes shift by one: 31 becomes 2,
        // which is red.
        current_.fg = color::make_named(static_cast<int32_t>(n - 30 + 1));
      } else if (n >= 40 && n <= 47) {
        current_.bg = color::make_named(static_cast<int32_t>(n - 40 + 1));
      } else if (n >= 90 && n <= 97) {
        current_.fg = color::make_named(static_cast<int32_t>(n - 90 + 1), true);
      } else if (n >= 100 && n <= 107) {
        current_.bg = color::make_named(static_cast<int32_t>(n - 100 + 1), true);
      } else if (n == 38 || n == 48) {
        color& target = n == 38 ? current_.fg : current_.bg;
        // A group that breaks off ends the whole sequence. Codes before it have already been
        // applied and registered by the restyle call at the end of their own round.
        if (i + 1 >= numbers.size())
          return;
        uint32_t mode = numbers[i + 1];
        if (mode == 5) {
          if (i + 2 >= numbers.size())
            return;
          target = color::make_8bit(static_cast<uint8_t>(numbers[i + 2]));
          // Skips the mode and the index; the loop's own step then passes the 38 or 48. Otherwise
          // the index would be read as a code of its own.
          i += 2;
        } else if (mode == 2) {
          if (i + 4 >= numbers.size())
            return;
          target = color::make_24bit(static_cast<uint8_t>(numbers[i + 2]),
                                     static_cast<uint8_t>(numbers[i + 3]),
                                     static_cast<uint8_t>(numbers[i + 4]));
          i += 4;
        } else {
          // Only the unknown mode is skipped, so the numbers after it are read as ordinary codes.
          i += 1;
        }
      }
      // Runs once per code, so 01;31 registers bold and then bold red.
      // get_style_from_color_cap_name depends on the last code's style coming last.
      restyle();
    }
  }

  // For 8;;X the address is what follows the three leading characters. With nothing after them it
  // becomes empty, which ends the link. Other commands are discarded.
  void end_osc() {
    if (osc_.size() >= 3 && osc_[0] == '8' && osc_[1] == ';' && osc_[2] == ';') {
      current_.url.assign(osc_.begin() + 3, osc_.end());
      restyle();
    }
    osc_.clear();
    state_ = state_text;
  }

  style_registry* registry_;
  styled_text result_;
  style current_;
  style_id current_id_ = plain_style_id;
  parser_state state_ = state_text;
  std::string parameters_;
  std::string intermediates_;
  std::vector<uint32_t> osc_;
};

} // namespace

styled_text styled_text_from_utf8(style_registry* registry, const char* text) {
  escape_parser parser(registry);
  static const char_column_policy policy = {8, 1, codepoint_display_width};
  // The walker serves here as a UTF-8 decoder; the columns it counts are not used.
  cpp_display_width_computation walker(text, strlen(text), policy);
  while (!walker.done()) {
    decoded_char decoded;
    walker.display_column_advance(&decoded);
    if (decoded.valid)
      parser.on_char(decoded.ch);
  }
  return parser.take_result();
}

styled_text styled_text_from_format_va(style_registry* registry, printer_fn decoder,
                                       const char* format, va_list* args) {
  // Saved first, because setting up the printer could change errno before the format gets to use
  // it.
  int saved_errno = errno;
  pretty_printer pp(0);
  // Styles travel from the formatter to the parser as escape sequences, so with colour off they
  // would be lost before they could become style ids.
  pp.m_show_color = true;
  pp.m_url_format = url_format_bel;
  pp.m_format_decoder = decoder;
  format_arguments arguments = {format, args, saved_errno, nullptr, nullptr};
  pp_format(&pp, &arguments);
  pp_output_formatted_text(&pp);
  return styled_text_from_utf8(registry, pp_get_formatted_text(&pp));
}

styled_text styled_text_from_format(style_registry* registry, printer_fn decoder,
                                    const char* format, ...) {
  va_list args;
  va_start(args, format);
  styled_text result = styled_text_from_format_va(registry, decoder, format, &args);
  va_end(args);
  return result;
}

void styled_text_set_url(styled_text* text, style_registry* registry, const char* address) {
  std::vector<uint32_t> url;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(address); *p; ++p)
    url.push_back(*p);
  for (styled_unichar& ch : text->chars) {
    // A copy is needed: the lookup two lines below may add a style, and the growing vector would
    // leave a reference dangling.
    style s = style_registry_get_style(registry, ch.get_style_id());
    s.url = url;
    ch.set_style_id(style_registry_get_or_create_id(registry, s));
  }
}

// Counts the base characters alone, so attached combining marks add no width: a, b and U+4E00 make
// 4.
int styled_text_display_width(const styled_text& text) {
  int width = 0;
  for (const styled_unichar& ch : text.chars)
    width += codepoint_display_width(ch.get_code());
  return width;
}

bool double_width_p(const styled_unichar& ch) {
  int width = codepoint_display_width(ch.get_code());
  // A zero-width character that reached a canvas on its own (a combining mark at the
  // start of a text, a zero-width space) still occupies its cell.
  KOB_CHECK(width >= 0 && width <= 2);
  return width == 2;
}

} // namespace text_art
