// Interfaces that higher layers implement and register with the diagnostics core: the
// option layer's answers about warning options, the client's data hooks with their
// logical-location manager, and the SARIF writer's sink factories. The core owns the
// interfaces so that the dependencies point one way.
#pragma once

#include "libpp/line-map/line_map.h"
#include "libpp/line-map/ranged_location.h"

#include <cstdint>
#include <cstdio>

namespace json {
class object;
}

namespace diagnostics {

class context;
class sink;
enum diagnostic_kind : int32_t;

// What the option layer says about the options that control diagnostics. Texts are new
// malloc'd texts (or null) that the caller frees.
class option_state_provider {
public:
  virtual ~option_state_provider() = default;
  // 0 when the option is disabled.
  virtual int32_t option_enabled_state(int32_t option_id) const = 0;
  virtual char* warning_option_name(int32_t option_id, diagnostic_kind requested_kind,
                                    diagnostic_kind kind) const = 0;
  virtual char* option_documentation_url(int32_t option_id) const = 0;
};

// An opaque key of the client's logical locations (functions, namespaces, ...).
class logical_location;

class logical_location_manager {
public:
  virtual ~logical_location_manager() = default;
  // 0 to 8; 1 and 2 are functions.
  virtual int32_t get_kind(const logical_location* key) const = 0;
  virtual label_text get_name_for_path_output(const logical_location* key) const = 0;
  virtual void dump(FILE* stream, int indent) const = 0;
  // The names a machine-readable report gives a logical location; a null text when the
  // client has none.
  virtual label_text get_short_name(const logical_location*) const { return {nullptr, false}; }
  virtual label_text get_name_with_scope(const logical_location*) const { return {nullptr, false}; }
  virtual label_text get_internal_name(const logical_location*) const { return {nullptr, false}; }
  // The enclosing logical location (a function's namespace, ...), or null.
  virtual const logical_location* get_parent(const logical_location*) const { return nullptr; }
};

// What the client says about the program writing the diagnostics and its plug-ins. Names
// are borrowed except the maybe_make_* texts, which are new malloc'd texts (or null).
class client_plugin_info {
public:
  virtual ~client_plugin_info() = default;
  virtual const char* get_short_name() const = 0;
  virtual char* maybe_make_full_name() const { return nullptr; }
  virtual const char* get_version() const { return nullptr; }
};

class client_version_info {
public:
  virtual ~client_version_info() = default;
  virtual const char* get_tool_name() const = 0;
  virtual char* maybe_make_full_name() const { return nullptr; }
  virtual const char* get_version_string() const { return nullptr; }
  virtual char* maybe_make_version_url() const { return nullptr; }
  // Calls VISIT with each plug-in in load order.
  virtual void for_each_plugin(void (*visit)(const client_plugin_info&, void* data),
                               void* data) const {
    (void)visit;
    (void)data;
  }
};

class client_data_hooks {
public:
  virtual ~client_data_hooks() = default;
  virtual const client_version_info* get_any_version_info() const { return nullptr; }
  virtual const logical_location_manager* get_logical_location_manager() const = 0;
  // The function or other logical location being compiled when a diagnostic is reported.
  virtual const logical_location* get_current_logical_location() const { return nullptr; }
  // The SARIF source-language name of a file ("cplusplus", ...), or null.
  virtual const char* maybe_get_sarif_source_language(const char* filename) const {
    (void)filename;
    return nullptr;
  }
  virtual void add_sarif_invocation_properties(json::object& properties) const { (void)properties; }

  // "logical location manager" and the manager's dump, or the empty marker.
  void dump(FILE* stream, int indent) const;
  void debug() const { dump(stderr, 0); }
};

// Sinks a program asks for but makes only once it has something to report: the context
// calls make_sinks once, before the first diagnostic that it reports reaches the sinks.
// What make_sinks reports itself forms groups of its own, ahead of that diagnostic.
class deferred_sinks {
public:
  virtual ~deferred_sinks() = default;
  virtual void make_sinks(context& ctx) = 0;
};

// Whether the key names a function; a kind outside 0 to 8 is a failed consistency check.
bool function_p(const logical_location_manager& manager, const logical_location* key);

// The SARIF writer registers these at start-up. Each makes its sink and installs it with
// set_sink, returning it; null after an error was reported.
using sarif_stderr_factory = sink* (*)(context& ctx, line_table_record* table, bool formatted);
using sarif_file_factory = sink* (*)(context& ctx, line_table_record* table, bool formatted,
                                     const char* base_file_name);
void register_sarif_writer(sarif_stderr_factory to_stderr, sarif_file_factory to_file);

// Without a registered writer both report an error and return null, leaving the sinks as
// they were. A null line table is a failed consistency check.
sink* init_sarif_stderr(context& ctx, line_table_record* table, bool formatted);
sink* init_sarif_file(context& ctx, line_table_record* table, bool formatted,
                      const char* base_file_name);

} // namespace diagnostics
