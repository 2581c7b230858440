// Directory hashes, the "h1:" values of go.sum: a hash over the sorted list of file names
// and the SHA-256 sums of their contents, for a file list, a directory tree (names under a
// prefix) or a module zip.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dirhash {

using golib::error;
using golib::Result;

// Opens one of the files being hashed, by the name it was listed under; it may be called
// from several threads at once.
using Opener = std::function<Result<std::unique_ptr<golib::io::Reader>>(const std::string&)>;
// A hash algorithm over a file list.
using Hash = std::function<Result<std::string>(const std::vector<std::string>&, const Opener&)>;

// Version 1: SHA-256 of the lines "%x  %s\n" (the file's SHA-256, two blanks, its name) in
// name order, as "h1:" + base64. A name holding a newline is an error.
Result<std::string> Hash1(const std::vector<std::string>& files, const Opener& open);

// The hash go.sum uses (Hash1).
extern const Hash DefaultHash;

// The regular files below dir, named prefix + "/" + their slash-separated path; an error for
// a file that is neither regular nor a directory. Symbolic links are not followed.
Result<std::vector<std::string>> DirFiles(std::string_view dir, std::string_view prefix);
// The hash of the tree below dir with its files named as DirFiles names them.
Result<std::string> HashDir(std::string_view dir, std::string_view prefix, const Hash& hash);
// The hash of the files of the zip file (directory entries left out); two entries of one
// name are an error.
Result<std::string> HashZip(std::string_view zipfile, const Hash& hash);

} // namespace dirhash
