// Fix-it change sets: the hints of many diagnostics applied to copies of the affected
// source lines, rendered as a unified diff or as the complete new content of a file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct file_cache;
struct fix_hint;
struct ranged_location;
class pretty_printer;

namespace diagnostics {

struct line_event {
  int32_t start_column; // 1-based byte column, after the earlier events of the line
  int32_t delta;        // bytes added minus bytes removed
};

struct edited_line {
  int32_t line_number = 0;
  std::string content; // current text, without its newline
  std::vector<line_event> events;
  std::vector<std::string> predecessors; // whole lines inserted before this one
  bool actually_edited() const { return !events.empty(); }
};

struct cstr_less {
  bool operator()(const char* a, const char* b) const;
};

struct edited_file {
  const char* file_name = nullptr;
  std::map<int32_t, std::unique_ptr<edited_line>> lines;
  int32_t line_count = -1;
};

class change_set {
public:
  explicit change_set(file_cache* cache) : m_file_cache(cache) {}

  // Applies every hint of the location; the first failure invalidates the set for good.
  void add_fixits(ranged_location* richloc);
  bool apply_fixit(const fix_hint* hint);
  int32_t get_effective_column(const char* file_name, int32_t line, int32_t column) const;
  // Null when the set is invalid or a line of the file cannot be read.
  std::unique_ptr<std::string> get_content(const char* file_name);
  void print_diff(pretty_printer* pp, bool show_file_names);
  // Null when the set is invalid; otherwise the uncoloured diff text.
  std::unique_ptr<std::string> generate_diff(bool show_file_names);
  bool valid() const { return m_valid; }

private:
  edited_file* get_or_insert_file(const char* file_name);
  edited_line* get_or_insert_line(edited_file& file, int32_t line);
  int32_t get_num_lines(edited_file& file);
  void print_file_diff(pretty_printer* pp, edited_file& file, bool show_file_names);
  void print_hunk(pretty_printer* pp, edited_file& file, int32_t start, int32_t end,
                  int32_t new_start);
  void print_run(pretty_printer* pp, edited_file& file, int32_t start, int32_t end);

  file_cache* m_file_cache;
  bool m_valid = true;
  std::map<const char*, std::unique_ptr<edited_file>, cstr_less> m_files;
};

} // namespace diagnostics
