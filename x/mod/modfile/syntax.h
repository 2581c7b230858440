// Inside the modfile package: the tokens of one line and the reading of a whole text
// into statements.
#pragma once

#include "x/mod/modfile/modfile.h"

namespace modfile {

struct Token {
  std::string text;
  Position pos;
};

// Splits one line (without its newline) into tokens and a trailing comment; false with a
// message and column for an unterminated string.
bool lexLine(std::string_view line, int number, int byteStart, std::vector<Token>& out,
             Comment* comment, bool* hasComment, std::string* err, int* errCol);

// The statements of data; errors are appended (reading stops at the first).
std::shared_ptr<FileSyntax> parseSyntax(const std::string& file, std::string_view data,
                                        std::vector<Error>& errs);

} // namespace modfile
