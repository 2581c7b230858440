// -fdiagnostics-add-output= and -fdiagnostics-set-output=: the option layer hands the spec to
// the output-spec parser with a context that reports at the option's location and knows the
// base name for output files, then gives the new sink to the diagnostics context.
#include "options/diagnostic_output_options.h"

#include <cstring>

#include "diagnostics/context.h"
#include "diagnostics/logging.h"
#include "diagnostics/sink.h"
#include "libpp/line-map/ranged_location.h"
#include "libutil/check.h"
#include "libutil/memory.h"
#include "libutil/strings.h"

void option_spec_context::report_error_va(const char* gmsgid, va_list* ap) {
  // diagnostic_impl gets the address of this local, so it is released only after the report has
  // been made and the group closed.
  ranged_location where;
  ranged_location_init(&where, get_line_table(), m_location);
  m_context.begin_group();
  m_context.diagnostic_impl(&where, nullptr, 0, gmsgid, ap, diagnostics::kind_error);
  m_context.end_group();
  ranged_location_release(&where);
}

// Worked out anew from m_values at each call; the caller frees the result.
char* option_spec_context::base_file_name() const {
  return output_base_name(m_values);
}

int option_client_keys::decode_kv(diagnostics::output_spec::spec_context& ctx,
                                  const std::string& key, const std::string& value) {
  // A bad value such as "cfgs=maybe" is reported through ctx. Any other key is only answered with
  // kv_unrecognized, with no report from here.
  if (key == "cfgs")
    return diagnostics::output_spec::parse_yes_no_value(ctx, key, value, &m_cfgs);
  return diagnostics::output_spec::kv_unrecognized;
}

void option_client_keys::list_keys(std::vector<std::string>& out) const {
  // Keep this in step with the keys decode_kv accepts: these names are listed to the user as
  // client keys when a key is unknown. The list is added to, not cleared.
  out.push_back("cfgs");
}

char* prefixed_dump_base_name(const option_values* values) {
  const char* base = values->opt_dumpbase;
  const char* dir = values->opt_dumpdir;
  // The flag keeps the directory from being put in front twice, and a base with a "/" already
  // names its place: "dir/foo" stays as it is.
  if (!base || values->dump_base_prefixed || std::strchr(base, '/') || !dir)
    return nullptr;
  // Nothing is put between the two, so the directory must bring its own slash: "out/" and "foo"
  // give "out/foo".
  return concat_strings(dir, base, nullptr);
}

char* output_base_name(const option_values* values) {
  if (char* prefixed = prefixed_dump_base_name(values))
    return prefixed;
  // The fallbacks are copied so that the caller can free the result whichever branch it came from.
  if (values->opt_dumpbase)
    return strdup_or_exit(values->opt_dumpbase);
  if (values->main_input_base)
    return strdup_or_exit(values->main_input_base);
  return nullptr;
}

std::unique_ptr<diagnostics::sink> try_to_make_sink(option_spec_context& ctx) {
  KOB_CHECK(line_table);
  std::unique_ptr<diagnostics::sink> sink =
      diagnostics::output_spec::parse_output_spec(ctx, ctx.get_context());
  if (!sink)
    return nullptr;
  // Taken from the values at this moment; a main input name set later does not reach the sink
  // through this call.
  sink->set_main_input_filename(ctx.get_values()->main_input_name);
  return sink;
}

std::unique_ptr<diagnostics::sink> try_to_make_sink(const option_values* values,
                                                    diagnostics::context& dc,
                                                    const char* option_name, const char* spec,
                                                    location_t location) {
  KOB_CHECK(line_table);
  option_client_keys client_keys;
  // ctx points to client_keys, which is declared first and so is destroyed after it. Both end with
  // this call, while the sink lives on.
  option_spec_context ctx(option_name, spec, &client_keys, line_table, location, dc, values);
  return try_to_make_sink(ctx);
}

void handle_output_spec(option_spec_context& ctx, bool replace) {
  diagnostics::context& dc = ctx.get_context();
  KOB_CHECK(ctx.get_unparsed_spec());
  // Logging is optional, so the logger may be null. The option name already ends in "=", which is
  // why the two texts are printed without a separator.
  if (dc.m_logger)
    dc.m_logger->log_line("handling: %s%s", ctx.get_option_name(), ctx.get_unparsed_spec());
  std::unique_ptr<diagnostics::sink> sink;
  {
    // The extra depth lasts only for this block; sink is declared outside it to survive the end.
    diagnostics::auto_inc_depth deeper(dc.m_logger);
    sink = try_to_make_sink(ctx);
  }
  if (!sink)
    return;
  // release() gives up ownership to the context in both branches. By now the new sink exists, so a
  // failed spec never costs the context its old ones.
  if (replace)
    dc.set_sink(sink.release());
  else
    dc.add_sink(sink.release());
}

void handle_OPT_fdiagnostics_add_output_(const option_values* values, diagnostics::context& dc,
                                         const char* spec, location_t location) {
  KOB_CHECK(spec);
  option_client_keys client_keys;
  option_spec_context ctx("-fdiagnostics-add-output=", spec, &client_keys, line_table, location, dc,
                          values);
  handle_output_spec(ctx, false);
}

void handle_OPT_fdiagnostics_set_output_(const option_values* values, diagnostics::context& dc,
                                         const char* spec, location_t location) {
  KOB_CHECK(spec);
  option_client_keys client_keys;
  option_spec_context ctx("-fdiagnostics-set-output=", spec, &client_keys, line_table, location, dc,
                          values);
  handle_output_spec(ctx, true);
}
