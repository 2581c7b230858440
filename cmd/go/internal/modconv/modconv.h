// The lock and manifest files of older Go dependency tools, read into requirements: one
// parser per file, and ConvertLegacyConfig, which resolves the entries (often commit
// hashes) to module versions through the caller and adds them to a new go.mod.
#pragma once

#include "golib/errors/errors.h"
#include "x/mod/modfile/modfile.h"
#include "x/mod/module/module.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace modconv {

// Reads one legacy file: the requirements hold the raw path and revision of each entry, and
// a replacement stands for an entry fetched from another source.
using Parser = golib::Result<std::shared_ptr<modfile::File>> (*)(const std::string& file,
                                                                 std::string_view data);

golib::Result<std::shared_ptr<modfile::File>> ParseGLOCKFILE(const std::string& file,
                                                             std::string_view data);
golib::Result<std::shared_ptr<modfile::File>> ParseGodepsJSON(const std::string& file,
                                                              std::string_view data);
golib::Result<std::shared_ptr<modfile::File>> ParseGopkgLock(const std::string& file,
                                                             std::string_view data);
golib::Result<std::shared_ptr<modfile::File>> ParseDependenciesTSV(const std::string& file,
                                                                   std::string_view data);
golib::Result<std::shared_ptr<modfile::File>> ParseGlideLock(const std::string& file,
                                                             std::string_view data);
golib::Result<std::shared_ptr<modfile::File>> ParseVendorConf(const std::string& file,
                                                              std::string_view data);
golib::Result<std::shared_ptr<modfile::File>> ParseVendorYML(const std::string& file,
                                                             std::string_view data);
golib::Result<std::shared_ptr<modfile::File>> ParseVendorManifest(const std::string& file,
                                                                  std::string_view data);
golib::Result<std::shared_ptr<modfile::File>> ParseVendorJSON(const std::string& file,
                                                              std::string_view data);

struct Converter {
  const char* name; // "Gopkg.lock", "Godeps/Godeps.json", ...
  Parser parse;
};
// Every known legacy file, in the order go mod init looks for them.
const std::vector<Converter>& Converters();
// The parser of a file name ("" or a path ending in a known name), null for none.
Parser ConverterFor(std::string_view file);

// Maps an import path and a revision to the module version that holds it.
using Resolver =
    std::function<golib::Result<module::Version>(const std::string& path, const std::string& rev)>;

// Parses the legacy file and adds to f a requirement at the highest resolved version of each
// module it names (and the replacements it calls for). An entry that does not resolve is
// reported on standard error as "go: converting FILE: stat PATH@REV: ERR" and left out.
golib::error ConvertLegacyConfig(modfile::File& f, const std::string& file, std::string_view data,
                                 const Resolver& resolve);

} // namespace modconv
