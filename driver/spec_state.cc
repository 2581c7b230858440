/*
 * Defines the storage behind the shared driver state and gives it its starting values: null
 * pointers, zero counts, false flags and empty vectors. It holds no logic.
 */
#include "driver/spec_state.h"

namespace driver {

std::vector<const char*> argument_buffer;
int spec_function_depth = 0;
current_input_state current_input;
std::vector<const char*> output_names;

// While this is null, export_collect_options leaves -dumpdir out of COLLECT_KOB_OPTIONS; once set,
// the directory follows the switches as two quoted words.
const char* dump_dir = nullptr;
size_t dump_dir_length = 0;
bool dump_dir_dash_added = false;
const char* dump_base = nullptr;
const char* dump_base_ext = nullptr;
const char* aux_base = nullptr;
size_t aux_base_length = 0;

int compare_debug_mode = 0;
const char* compare_debug_options = nullptr;
char* compare_dump_names[2] = {nullptr, nullptr};

const char* sysroot = nullptr;
const char* sysroot_suffix = nullptr;
const char* sysroot_headers_suffix = nullptr;
bool sysroot_changed = false;
const char* relocated_prefix = nullptr;

bool combine_all_inputs = false;
bool undefined_spec_variables_allowed = false;

bool verbose_requested = false;
bool use_pipes = false;
const char* wrapper_program = nullptr;
bool time_requested = false;
FILE* time_report_file = nullptr;
bool report_bug_requested = false;
int commands_run_count = 0;
int diagnostics_format_children_count = 0;
const char* temp_file_base_name = nullptr;
char* offload_target_list = nullptr;

} // namespace driver
