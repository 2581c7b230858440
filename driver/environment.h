// The driver's environment: every read and write goes through env_manager, which can trace
// them and can remember the values it replaced so that a reused driver puts them back. The
// children inherit the driver's environment, so the exports below are how the linker
// wrapper, the link-time-optimization wrapper and the compilers proper learn what the
// driver decided.
#ifndef KOB_DRIVER_ENVIRONMENT_H
#define KOB_DRIVER_ENVIRONMENT_H

#include "driver/prefixes.h"

namespace driver {

// One process-wide manager; its state is static so that any code can call it directly.
class env_manager {
public:
  // CAN_RESTORE: every write first saves the previous value. DEBUG: reads and writes are
  // traced on standard error.
  static void setup(bool can_restore, bool debug);
  static const char* getenv(const char* name);
  // TEXT is NAME=VALUE and becomes part of the environment itself, so it must stay alive
  // and unchanged for the rest of the process (the exports build it in an arena that is
  // never freed).
  static void xput(const char* text);
  // Puts back every saved value, newest first; a variable that had no value is removed.
  static void restore();
};

// Before children are started: a fatal error when a variable the driver exported is longer
// than the system passes on to a program (the child would not start, and the failure would
// blame it). Only where a child is started: an export that no child sees (COMPILER_PATH
// after -c) is no error.
void check_exported_environment();

// The start-up exports, in the order the driver calls them.
void export_assembler_options();            // COLLECT_AS_OPTIONS, when -Wa/-Xassembler gave any
void export_driver_path(const char* argv0); // COLLECT_KOB
void export_lto_wrapper();                  // COLLECT_LTO_WRAPPER, when linking and installed
void export_offload_targets();              // OFFLOAD_TARGET_NAMES, when the list is not empty

// NAME=dir:dir:... from LIST; with CHECK_DIRECTORIES only directories that exist, each once.
void export_search_list(path_prefix_list* list, const char* name, bool check_directories);

} // namespace driver

#endif
