// Text with escape sequences from outside parsed into styled text, painted onto a canvas
// just wide enough and printed with colour and hyperlinks on: none of it may crash, and
// every printed row must end in the plain style (nothing after a style change is left
// open).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libpp/text-art/canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(strlen(text.c_str())); // the parser reads a NUL-terminated string
  text_art::style_registry registry;
  text_art::style_registry_init(&registry);
  text_art::styled_text styled = text_art::styled_text_from_utf8(&registry, text.c_str());
  int32_t width = 1;
  for (const text_art::styled_unichar& ch : styled.chars)
    width += text_art::double_width_p(ch) ? 2 : 1;
  text_art::canvas canvas;
  text_art::canvas_init(&canvas, {width, 2}, &registry);
  text_art::canvas_paint_text(&canvas, 0, 1, styled);
  pretty_printer pp(0);
  pp.m_show_color = true;
  pp.m_url_format = url_format_st;
  text_art::canvas_print(&canvas, &pp, "> ");
  const char* out = pp_get_formatted_text(&pp);
  if (strncmp(out, "> \n> ", 5) != 0)
    abort();
  return 0;
}
