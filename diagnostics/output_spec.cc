// Parsing output specs into sinks. Every call starts from fresh scheme handlers, so
// nothing carries over from one spec to the next; the handlers are gone when the call
// returns and the caller owns the sink it got.
#include "diagnostics/output_spec.h"

#include "diagnostics/context.h"
#include "diagnostics/html/html_sink.h"
#include "diagnostics/sarif/sarif.h"
#include "diagnostics/text_sink.h"
#include "diagnostics/xml/xml.h"
#include "libpp/pretty-print/format.h"
#include "libutil/check.h"
#include "libutil/containers/vec.h"
#include "libutil/memory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace diagnostics {
namespace output_spec {

// Turns a text such as "sarif:file=a.sarif" into a configured sink. parse_output_spec splits the
// text, picks the handler whose scheme name matches, passes it the pairs one by one through
// handle_kv, and then asks it for the sink. Handlers gather settings in their own fields during
// decode_kv and use them in make_sink, so decoding has to come first. Decoders answer with
// accepted, failed or unrecognized, where failed means a report has been made; spec errors go
// through the spec_context with the option name and the full spec.
void spec_context::report_error(const char* gmsgid, ...) {
  va_list ap;
  va_start(ap, gmsgid);
  report_error_va(gmsgid, &ap);
  va_end(ap);
}

namespace {

// A list of texts in the form the "%e" directive prints: each item quoted, joined by ", ".
class quoted_list {
public:
  // Copies the items so that the pointers in m_vec stay valid even when the caller passes a
  // temporary; m_items must not change afterwards. The object has to live until the report that
  // prints element() has returned.
  explicit quoted_list(const std::vector<std::string>& items) : m_items(items) {
    for (const std::string& item : m_items)
      vec_safe_push(m_vec, item.c_str());
    m_element = std::make_unique<quoted_string_list_element>(m_vec);
  }
  ~quoted_list() { vec_free(m_vec); }
  quoted_list(const quoted_list&) = delete;
  quoted_list& operator=(const quoted_list&) = delete;
  pp_element* element() const { return m_element.get(); }

private:
  std::vector<std::string> m_items;
  vec<const char*>* m_vec = nullptr;
  std::unique_ptr<quoted_string_list_element> m_element;
};

// Compares the whole text, case included, and stores the index of the match; out stays untouched
// on failure. Callers map the index to an enum, so the order of known matters: "2.2-prerelease"
// has index 1 in the version list and selects the 2.2 version.
int decode_enum_value(spec_context& ctx, const std::string& key, const std::string& value,
                      const std::vector<std::string>& known, size_t* out) {
  for (size_t i = 0; i < known.size(); i++) {
    if (value == known[i]) {
      *out = i;
      return kv_accepted;
    }
  }
  quoted_list list(known);
  ctx.report_error("%<%s%s%>: unexpected value %qs for key %qs; known values: %e",
                   ctx.get_option_name(), ctx.get_unparsed_spec(), value.c_str(), key.c_str(),
                   list.element());
  return kv_failed;
}

// A yes/no key among a handler's keys: kv_unrecognized when key is not name.
int decode_flag(spec_context& ctx, const std::string& key, const std::string& value,
                const char* name, bool* out) {
  // Silent on a different name, so a caller can try one flag after another.
  if (key != name)
    return kv_unrecognized;
  return parse_yes_no_value(ctx, key, value, out);
}

// The output file of the file-writing schemes: the file key's path, else the base name
// with the scheme's suffix. Null after a report.
template <typename Opener>
std::unique_ptr<output_file>
open_scheme_output_file(spec_context& ctx, const std::string& scheme_name,
                        const std::string& file_key, bool have_file_key, Opener open_with_base) {
  // A separate flag rather than a test for an empty path, so file= with nothing after it also
  // counts as given.
  if (have_file_key) {
    const std::string path = ctx.named_file_path(file_key);
    std::unique_ptr<output_file> file = open_named_output_file(ctx, path.c_str());
    // A failed open gives an object without a stream and has already been reported. The make_sink
    // callers test just for null, so it becomes null here.
    if (!file || !file->get_open_file())
      return nullptr;
    return file;
  }
  char* base = ctx.base_file_name();
  if (!base) {
    report_missing_key(ctx, "file", scheme_name, "FILENAME");
    return nullptr;
  }
  std::unique_ptr<output_file> file = open_with_base(base);
  // The base name is owned here, so the opener must not hold on to the pointer.
  std::free(base);
  return file;
}

class text_scheme_handler : public scheme_handler {
public:
  // The colour default is read from the context when the handlers are made, once per spec; a color
  // key then overrides it.
  explicit text_scheme_handler(context& dc)
      : scheme_handler("text"), m_color(dc.m_reference_printer->m_show_color) {}

  int decode_kv(spec_context& ctx, const std::string& key, const std::string& value) override {
    if (key == "color")
      return parse_yes_no_value(ctx, key, value, &m_color);
    if (key == "show-nesting")
      return parse_yes_no_value(ctx, key, value, &m_show_nesting);
    if (key == "show-nesting-locations")
      return parse_yes_no_value(ctx, key, value, &m_show_nesting_locations);
    if (key == "show-nesting-levels")
      return parse_yes_no_value(ctx, key, value, &m_show_nesting_levels);
    return kv_unrecognized;
  }
  // These names appear in the unknown-key report. Keep them in step with decode_kv, as nothing
  // else ties the two together.
  void list_keys(std::vector<std::string>& out) const override {
    out.insert(out.end(),
               {"color", "show-nesting", "show-nesting-locations", "show-nesting-levels"});
  }
  std::unique_ptr<sink> make_sink(spec_context&, context& dc) override {
    // Not following the reference printer: later colour and URL changes of the context
    // are for its own default sink, not for this one.
    auto s = std::make_unique<text_sink>(dc, &dc.m_source_printing, false);
    s->get_printer()->m_show_color = m_color;
    s->set_show_nesting(m_show_nesting);
    s->set_show_locations_in_nesting(m_show_nesting_locations);
    s->set_show_nesting_levels(m_show_nesting_levels);
    return s;
  }

private:
  bool m_color;
  bool m_show_nesting = true;
  bool m_show_nesting_locations = true;
  bool m_show_nesting_levels = false;
};

class sarif_scheme_handler : public scheme_handler {
public:
  sarif_scheme_handler() : scheme_handler("sarif") {}

  int decode_kv(spec_context& ctx, const std::string& key, const std::string& value) override {
    if (key == "file") {
      m_file = value;
      m_have_file = true;
      return kv_accepted;
    }
    if (key == "serialization") {
      size_t index = 0;
      const int r = decode_enum_value(ctx, key, value, {"json"}, &index);
      if (r == kv_accepted)
        m_serialization = sarif_serialization_kind::json;
      return r;
    }
    if (key == "state-graphs")
      return parse_yes_no_value(ctx, key, value, &m_options.m_state_graph);
    if (key == "version") {
      size_t index = 0;
      const int r = decode_enum_value(ctx, key, value, {"2.1", "2.2-prerelease"}, &index);
      if (r == kv_accepted)
        m_options.m_version =
            index == 0 ? sarif_version::v2_1_0 : sarif_version::v2_2_prerelease_2024_08_08;
      return r;
    }
    return kv_unrecognized;
  }
  void list_keys(std::vector<std::string>& out) const override {
    out.insert(out.end(), {"file", "serialization", "state-graphs", "version"});
  }
  std::unique_ptr<sink> make_sink(spec_context& ctx, context& dc) override {
    line_table_record* table = ctx.get_line_table();
    std::unique_ptr<output_file> file =
        open_scheme_output_file(ctx, get_scheme_name(), m_file, m_have_file, [&](char* base) {
          return open_sarif_output_file(dc, table, base, m_serialization);
        });
    if (!file)
      return nullptr;
    // The return below builds the JSON format unconditionally, so a further serialization kind
    // needs a branch of its own here.
    if (m_serialization != sarif_serialization_kind::json)
      KOB_UNREACHABLE();
    // The log is written indented, for people reading it as much as for tools.
    return make_sarif_file_sink(dc, table, std::make_unique<sarif_serialization_format_json>(true),
                                m_options, std::move(file));
  }

private:
  std::string m_file;
  bool m_have_file = false;
  sarif_serialization_kind m_serialization = sarif_serialization_kind::json;
  sarif_generation_options m_options;
};

class html_scheme_handler : public scheme_handler {
public:
  html_scheme_handler() : scheme_handler("experimental-html") {}

  int decode_kv(spec_context& ctx, const std::string& key, const std::string& value) override {
    if (key == "file") {
      m_file = value;
      m_have_file = true;
      return kv_accepted;
    }
    struct flag_key {
      const char* name;
      bool* flag;
    };
    // Rebuilt on each call with pointers into this handler's m_options, so an accepted value lands
    // directly in the options that make_sink passes on.
    const flag_key flags[] = {
        {"css", &m_options.m_css},
        {"javascript", &m_options.m_javascript},
        {"show-state-diagrams", &m_options.m_show_state_diagrams},
        {"show-graph-dot-src", &m_options.m_show_graph_dot_src},
        {"show-graph-sarif", &m_options.m_show_graph_sarif},
    };
    for (const flag_key& f : flags) {
      const int r = decode_flag(ctx, key, value, f.name, f.flag);
      // kv_unrecognized just means a different name, so the loop goes on. With css=maybe the first
      // round returns kv_failed, already reported.
      if (r != kv_unrecognized)
        return r;
    }
    return kv_unrecognized;
  }
  void list_keys(std::vector<std::string>& out) const override {
    out.insert(out.end(), {"css", "file", "javascript", "show-state-diagrams", "show-graph-dot-src",
                           "show-graph-sarif"});
  }
  std::unique_ptr<sink> make_sink(spec_context& ctx, context& dc) override {
    line_table_record* table = ctx.get_line_table();
    std::unique_ptr<output_file> file =
        open_scheme_output_file(ctx, get_scheme_name(), m_file, m_have_file,
                                [&](char* base) { return open_html_output_file(dc, table, base); });
    if (!file)
      return nullptr;
    return make_html_sink(dc, table, m_options, std::move(file));
  }

private:
  std::string m_file;
  bool m_have_file = false;
  html_generation_options m_options;
};

} // namespace

std::vector<std::unique_ptr<scheme_handler>> make_scheme_handlers(context& dc) {
  std::vector<std::unique_ptr<scheme_handler>> handlers;
  handlers.push_back(std::make_unique<text_scheme_handler>(dc));
  handlers.push_back(std::make_unique<sarif_scheme_handler>());
  handlers.push_back(std::make_unique<html_scheme_handler>());
  return handlers;
}

// Cuts the text at the first colon, then reads pairs up to each comma. In
// "sarif:file=a.sarif,version=2.1" the first pair starts at 6, its = is at 10 and the comma at 18,
// so the value is the 7 characters from 11 and the next round starts at 19. Without a colon the
// whole text is the scheme name. Pairs keep their order and duplicates. On false, out may hold the
// pairs read so far.
bool split_spec(spec_context& ctx, parsed_spec& out) {
  const std::string text = ctx.get_unparsed_spec();
  const size_t colon = text.find(':');
  out.pairs.clear();
  if (colon == std::string::npos) {
    out.scheme_name = text;
    return true;
  }
  out.scheme_name = text.substr(0, colon);
  size_t pos = colon + 1;
  const char* separator = ":";
  for (;;) {
    const size_t eq = text.find('=', pos);
    // Refuses an empty key. It also refuses a spec that ends in its colon or in a trailing comma,
    // since no = follows there. An empty value passes.
    if (eq == std::string::npos || eq == pos) {
      ctx.report_error("%<%s%s%>: expected KEY=VALUE-style parameter for format %qs after %qs; "
                       "got %qs",
                       ctx.get_option_name(), ctx.get_unparsed_spec(), out.scheme_name.c_str(),
                       separator, text.c_str() + pos);
      return false;
    }
    // The search starts after the =, and the value runs to the next comma: it may contain = or a
    // colon, but not a comma.
    const size_t comma = text.find(',', eq + 1);
    std::string key = text.substr(pos, eq - pos);
    std::string value =
        text.substr(eq + 1, comma == std::string::npos ? std::string::npos : comma - eq - 1);
    out.pairs.emplace_back(std::move(key), std::move(value));
    if (comma == std::string::npos)
      return true;
    pos = comma + 1;
    separator = ",";
  }
}

// Works in stages: split, choose the handler, feed it the pairs, build the sink. make_sink comes
// last, so a bad key or value is refused before an output file is opened and emptied. The first
// failure ends the call with null.
std::unique_ptr<sink> parse_output_spec(spec_context& ctx, context& dc) {
  parsed_spec parsed;
  if (!split_spec(ctx, parsed))
    return nullptr;
  std::vector<std::unique_ptr<scheme_handler>> handlers = make_scheme_handlers(dc);
  scheme_handler* handler = nullptr;
  for (const std::unique_ptr<scheme_handler>& h : handlers)
    if (h->get_scheme_name() == parsed.scheme_name)
      handler = h.get();
  if (!handler) {
    std::vector<std::string> names;
    for (const std::unique_ptr<scheme_handler>& h : handlers)
      names.push_back(h->get_scheme_name());
    quoted_list list(names);
    ctx.report_error("%<%s%s%>: unrecognized format %qs; known formats: %e", ctx.get_option_name(),
                     ctx.get_unparsed_spec(), parsed.scheme_name.c_str(), list.element());
    return nullptr;
  }
  // Pairs apply in the order written, so for a repeated scheme key the later value wins.
  for (const auto& kv : parsed.pairs)
    if (!handle_kv(ctx, kv.first, kv.second, *handler))
      return nullptr;
  return handler->make_sink(ctx, dc);
}

// The scheme gets the key first, then the client, so a scheme key hides a client key of the same
// name. After kv_failed there is no second report; just a key that both leave unrecognized is
// reported here.
bool handle_kv(spec_context& ctx, const std::string& key, const std::string& value,
               scheme_handler& handler) {
  switch (handler.decode_kv(ctx, key, value)) {
  case kv_accepted:
    return true;
  case kv_failed:
    return false;
  case kv_unrecognized:
    break;
  default:
    KOB_UNREACHABLE();
  }
  if (client_key_handler* client = ctx.get_client_keys()) {
    switch (client->decode_kv(ctx, key, value)) {
    case kv_accepted:
      return true;
    case kv_failed:
      return false;
    case kv_unrecognized:
      break;
    default:
      KOB_UNREACHABLE();
    }
  }
  report_unknown_key(ctx, key, handler);
  return false;
}

// Accepts exactly yes or no, so Yes or 1 fails; out then keeps its earlier value.
int parse_yes_no_value(spec_context& ctx, const std::string& key, const std::string& value,
                       bool* out) {
  if (value == "yes") {
    *out = true;
    return kv_accepted;
  }
  if (value == "no") {
    *out = false;
    return kv_accepted;
  }
  ctx.report_error("%<%s%s%>: unexpected value %qs for key %qs; expected %qs or %qs",
                   ctx.get_option_name(), ctx.get_unparsed_spec(), value.c_str(), key.c_str(),
                   "yes", "no");
  return kv_failed;
}

void report_unknown_key(spec_context& ctx, const std::string& key, const scheme_handler& handler) {
  std::vector<std::string> scheme_keys;
  handler.list_keys(scheme_keys);
  quoted_list scheme_list(scheme_keys);
  std::vector<std::string> client_keys;
  if (client_key_handler* client = ctx.get_client_keys())
    client->list_keys(client_keys);
  if (!client_keys.empty()) {
    quoted_list client_list(client_keys);
    ctx.report_error("%<%s%s%>: unknown key %qs for output scheme %qs; scheme keys: %e; client "
                     "keys: %e",
                     ctx.get_option_name(), ctx.get_unparsed_spec(), key.c_str(),
                     handler.get_scheme_name().c_str(), scheme_list.element(),
                     client_list.element());
    return;
  }
  ctx.report_error("%<%s%s%>: unknown key %qs for output scheme %qs; scheme keys: %e",
                   ctx.get_option_name(), ctx.get_unparsed_spec(), key.c_str(),
                   handler.get_scheme_name().c_str(), scheme_list.element());
}

// The hint is a spec the user can type: for key file, scheme sarif and placeholder FILENAME it
// reads sarif:file=FILENAME, right after the option name.
void report_missing_key(spec_context& ctx, const char* key, const std::string& scheme_name,
                        const char* placeholder) {
  ctx.report_error("%<%s%s%>: missing required key %qs for format %qs; try %<%s%s:%s=%s%>",
                   ctx.get_option_name(), ctx.get_unparsed_spec(), key, scheme_name.c_str(),
                   ctx.get_option_name(), scheme_name.c_str(), key, placeholder);
}

// Does not return null: on failure the result has the name but no stream, so callers must test
// get_open_file(). Mode "w" empties an existing file.
std::unique_ptr<output_file> open_named_output_file(spec_context& ctx, const char* file_name) {
  FILE* stream = std::fopen(file_name, "w");
  if (!stream) {
    // %m prints the text for errno, so nothing that may change errno belongs between fopen and
    // this report.
    ctx.report_error("unable to open %qs: %m", file_name);
    // Marked as not owned, because output_file checks that an owned file has a stream.
    return std::make_unique<output_file>(nullptr, false, strdup_or_exit(file_name), true);
  }
  return std::make_unique<output_file>(stream, true, strdup_or_exit(file_name), true);
}

// Unlike open_named_output_file, this returns null on failure, and it reports through the
// diagnostics context, so it needs no spec_context.
std::unique_ptr<output_file> open_html_output_file(context& dc, line_table_record* table,
                                                   const char* base_name) {
  ranged_location nowhere;
  ranged_location_init(&nowhere, table, UNKNOWN_LOCATION);
  std::unique_ptr<output_file> result;
  if (!base_name) {
    dc.report_in_nested_group(kind_error, &nowhere, nullptr, 0,
                              "unable to determine filename for HTML output");
  } else {
    const std::string name = std::string(base_name) + ".html";
    if (FILE* stream = std::fopen(name.c_str(), "w"))
      result = std::make_unique<output_file>(stream, true, strdup_or_exit(name.c_str()), true);
    else
      dc.report_in_nested_group(kind_error, &nowhere, nullptr, 0,
                                "unable to open %qs for HTML output: %m", name.c_str());
  }
  // Released after the reports that use it. Both branches meet here, and an early return above
  // would skip the release.
  ranged_location_release(&nowhere);
  return result;
}

} // namespace output_spec
} // namespace diagnostics
