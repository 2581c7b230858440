// Fix-it change sets and their unified diffs.
#include "diagnostics/change_set.h"

#include "libpp/input/file_cache.h"
#include "libpp/line-map/line_map.h"
#include "libpp/line-map/ranged_location.h"
#include "libpp/pretty-print/color.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace diagnostics {

namespace {

constexpr int32_t context_lines = 3;

// Reads an original line, numbered from 1. An empty span with null data stands for a line that
// does not exist; callers test data, not length, because a blank line also has length 0.
text_span read_line(file_cache* cache, const char* file_name, int32_t line) {
  if (line < 1)
    return {};
  return read_line_num(cache, file_name, static_cast<size_t>(line));
}

void append_line(pretty_printer* pp, char marker, const char* text, size_t length) {
  pp_append_char(pp, marker);
  for (size_t i = 0; i < length; ++i)
    pp_append_char(pp, static_cast<unsigned char>(text[i]));
  pp_append_char(pp, '\n');
}

void append_span_line(pretty_printer* pp, char marker, text_span span) {
  append_line(pp, marker, span.data ? span.data : "", span.data ? span.length : 0);
}

} // namespace

// Compares the characters, not the pointers, so two copies of the same file name count as one key.
bool cstr_less::operator()(const char* a, const char* b) const {
  return std::strcmp(a, b) < 0;
}

// One hint that cannot be applied spoils the whole set for good: later calls return at once,
// get_content and generate_diff give null, and print_diff prints nothing. Edits already made stay
// in memory but are no longer shown.
void change_set::add_fixits(ranged_location* richloc) {
  if (!m_valid)
    return;
  if (richloc->seen_impossible_fixit) {
    m_valid = false;
    return;
  }
  for (int i = 0; i < richloc->num_fixits; ++i)
    if (!apply_fixit(ranged_location_get_fixit(richloc, i)))
      m_valid = false;
}

// Applies one hint, which replaces the columns from start up to but not including next_loc. Both
// ends must lie on the same line of the same file; equal ends make it an insertion. False means
// the hint was refused.
bool change_set::apply_fixit(const fix_hint* hint) {
  expanded_location start = location_expand(hint->start);
  expanded_location next = location_expand(hint->next_loc);
  if (!start.file || start.file != next.file || start.line != next.line || start.column == 0 ||
      next.column == 0)
    return false;
  edited_file* file = get_or_insert_file(start.file);
  // After a refused hint, add_fixits still offers the remaining ones of that location; they stop
  // here.
  if (!m_valid)
    return false;
  edited_line* line = get_or_insert_line(*file, start.line);
  if (!line)
    return false;

  size_t text_length = hint->length;
  // Text that ends in a newline becomes a whole new line ahead of this one, stored without the
  // newline: "int x;\n" has length 7 and keeps 6. The line's own content and events stay
  // untouched, so column mapping is not affected.
  if (text_length > 1 && hint->text[text_length - 1] == '\n') {
    line->predecessors.emplace_back(hint->text, text_length - 1);
    return true;
  }
  // Hints give columns of the original file, while content may already hold earlier edits, so both
  // ends are mapped first.
  int32_t effective_start = get_effective_column(start.file, start.line, start.column);
  int32_t effective_next = get_effective_column(start.file, start.line, next.column);
  int64_t start_offset = int64_t{effective_start} - 1;
  int64_t next_offset = int64_t{effective_next} - 1;
  // Columns come from the line table and events keep them within the line, so a negative
  // offset here means the bookkeeping itself is broken.
  if (start_offset < 0 || next_offset < 0)
    internal_check_failed("changes", __LINE__, "apply_fixit");
  if (effective_start > effective_next)
    return false;
  int64_t length = static_cast<int64_t>(line->content.size());
  // An offset equal to the length is allowed, which lets a hint append at the end of the line.
  if (start_offset > length || next_offset > length)
    return false;
  line->content.replace(static_cast<size_t>(start_offset),
                        static_cast<size_t>(next_offset - start_offset), hint->text, text_length);
  // Records the shift for later hints. Replacing columns 5 to 7 by five characters stores start 5
  // and delta 2; original column 10 then maps to 12, while column 3 stays.
  line->events.push_back(
      {effective_start, static_cast<int32_t>(int64_t(text_length) - (next_offset - start_offset))});
  return true;
}

int32_t change_set::get_effective_column(const char* file_name, int32_t line,
                                         int32_t column) const {
  auto file = m_files.find(file_name);
  if (file == m_files.end())
    return column;
  auto edited = file->second->lines.find(line);
  if (edited == file->second->lines.end())
    return column;
  // The events must be applied in the order they were added, since each start column is counted in
  // the line as the earlier edits had left it.
  for (const line_event& event : edited->second->events)
    if (column >= event.start_column)
      column += event.delta;
  return column;
}

edited_file* change_set::get_or_insert_file(const char* file_name) {
  if (!file_name)
    internal_check_failed("changes", __LINE__, "get_or_insert_file");
  auto& slot = m_files[file_name];
  if (!slot) {
    slot = std::make_unique<edited_file>();
    // Keeps the pointer rather than a copy, so the name must live as long as the entry.
    slot->file_name = file_name;
  }
  return slot.get();
}

edited_line* change_set::get_or_insert_line(edited_file& file, int32_t line) {
  auto found = file.lines.find(line);
  if (found != file.lines.end())
    return found->second.get();
  // The edited copy starts out as the original text. If the line cannot be read, nothing is
  // inserted and the caller gets null.
  text_span text = read_line(m_file_cache, file.file_name, line);
  if (!text.data)
    return nullptr;
  auto edited = std::make_unique<edited_line>();
  edited->line_number = line;
  edited->content.assign(text.data, text.length);
  edited_line* result = edited.get();
  file.lines.emplace(line, std::move(edited));
  return result;
}

int32_t change_set::get_num_lines(edited_file& file) {
  // A negative count means not counted yet. The lines are then read one by one until one is
  // missing, and the total is kept for later calls.
  if (file.line_count < 0) {
    int32_t count = 0;
    while (read_line(m_file_cache, file.file_name, count + 1).data)
      ++count;
    file.line_count = count;
  }
  return file.line_count;
}

// Builds the whole file with its edits applied. Null means the set is invalid or a line could not
// be read; a file with no lines gives an empty string.
std::unique_ptr<std::string> change_set::get_content(const char* file_name) {
  if (!m_valid)
    return nullptr;
  edited_file* file = get_or_insert_file(file_name);
  auto result = std::make_unique<std::string>();
  int32_t count = get_num_lines(*file);
  for (int32_t line = 1; line <= count; ++line) {
    // Newlines go between lines, not after them, so the end of the file can be settled separately
    // and keeps its original form.
    if (line > 1)
      result->push_back('\n');
    auto edited = file->lines.find(line);
    if (edited != file->lines.end()) {
      for (const std::string& added : edited->second->predecessors) {
        *result += added;
        result->push_back('\n');
      }
      *result += edited->second->content;
      continue;
    }
    text_span text = read_line(m_file_cache, file_name, line);
    if (!text.data)
      return nullptr;
    result->append(text.data, text.length);
  }
  if (count > 0 && !missing_trailing_newline_p(m_file_cache, file_name))
    result->push_back('\n');
  return result;
}

void change_set::print_diff(pretty_printer* pp, bool show_file_names) {
  if (!m_valid)
    return;
  for (auto& entry : m_files)
    print_file_diff(pp, *entry.second, show_file_names);
}

std::unique_ptr<std::string> change_set::generate_diff(bool show_file_names) {
  if (!m_valid)
    return nullptr;
  pretty_printer pp(0);
  print_diff(&pp, show_file_names);
  return std::make_unique<std::string>(pp_get_formatted_text(&pp));
}

void change_set::print_file_diff(pretty_printer* pp, edited_file& file, bool show_file_names) {
  bool color = pp->m_show_color;
  if (show_file_names) {
    pp_append_string(pp, color_start_code(color, "diff-filename"));
    pp_append_string(pp, "--- ");
    pp_append_string(pp, file.file_name);
    pp_append_newline(pp);
    pp_append_string(pp, "+++ ");
    pp_append_string(pp, file.file_name);
    pp_append_newline(pp);
    pp_append_string(pp, color_stop_code(color));
  }
  int32_t delta = 0;
  int32_t count = get_num_lines(file);
  auto it = file.lines.begin();
  while (it != file.lines.end()) {
    int32_t start = std::max(it->first - context_lines, 1);
    auto last = it;
    for (++it; it != file.lines.end(); ++it) {
      int32_t reach = last->first + (last->second->actually_edited() ? 3 : 2);
      if (reach < it->first - context_lines)
        break;
      last = it;
    }
    // Clamped so that the trailing context does not run past the end of the file.
    int32_t end = std::min(last->first + (last->second->actually_edited() ? 3 : 2), count);
    int32_t old_count = end - start + 1;
    int32_t new_count = old_count;
    for (auto line = file.lines.lower_bound(start); line != file.lines.end() && line->first <= end;
         ++line)
      new_count += static_cast<int32_t>(line->second->predecessors.size());
    print_hunk(pp, file, start, end, start + delta);
    delta += new_count - old_count;
  }
}

void change_set::print_hunk(pretty_printer* pp, edited_file& file, int32_t start, int32_t end,
                            int32_t new_start) {
  bool color = pp->m_show_color;
  int32_t new_count = end - start + 1;
  for (auto line = file.lines.lower_bound(start); line != file.lines.end() && line->first <= end;
       ++line)
    new_count += static_cast<int32_t>(line->second->predecessors.size());
  char header[96];
  std::snprintf(header, sizeof header, "%s -%i,%i +%i,%i %s", "@@", start, end - start + 1,
                new_start, new_count, "@@\n");
  pp_append_string(pp, color_start_code(color, "diff-hunk"));
  pp_append_string(pp, header);
  pp_append_string(pp, color_stop_code(color));
  int32_t line = start;
  // Alternates between untouched lines, printed as context, and runs of neighbouring lines that
  // have an entry in the file's map.
  while (line <= end) {
    if (file.lines.find(line) == file.lines.end()) {
      append_span_line(pp, ' ', read_line(m_file_cache, file.file_name, line));
      ++line;
      continue;
    }
    int32_t run_end = line;
    while (run_end + 1 <= end && file.lines.count(run_end + 1))
      ++run_end;
    print_run(pp, file, line, run_end);
    line = run_end + 1;
  }
}

void change_set::print_run(pretty_printer* pp, edited_file& file, int32_t start, int32_t end) {
  bool color = pp->m_show_color;
  pp_append_string(pp, color_start_code(color, "diff-delete"));
  for (int32_t line = start; line <= end; ++line) {
    auto edited = file.lines.find(line);
    // The caller passes only runs whose lines all have entries, so a gap here means broken
    // bookkeeping. The second loop relies on this check and looks lines up without one.
    if (edited == file.lines.end())
      internal_check_failed("changes", __LINE__, "print_run_of_changed_lines");
    if (edited->second->actually_edited())
      append_span_line(pp, '-', read_line(m_file_cache, file.file_name, line));
  }
  pp_append_string(pp, color_stop_code(color));
  pp_append_string(pp, color_start_code(color, "diff-insert"));
  for (int32_t line = start; line <= end; ++line) {
    const edited_line& edited = *file.lines.find(line)->second;
    for (const std::string& added : edited.predecessors)
      append_line(pp, '+', added.data(), added.size());
    // A line with nothing but predecessors was skipped by the first pass, so it is printed here
    // once, as context.
    append_line(pp, edited.actually_edited() ? '+' : ' ', edited.content.data(),
                edited.content.size());
  }
  pp_append_string(pp, color_stop_code(color));
}

} // namespace diagnostics
