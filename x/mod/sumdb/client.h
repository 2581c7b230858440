// The checksum-database client: Lookup gives the database's go.sum lines of a module
// version after proving them part of the latest signed tree, and proving every tree it sees
// an extension of the last one it kept. What it reads and keeps goes through ClientOps (the
// go command's network, configuration and cache); x/mod/README.md describes the protocol.
#pragma once

#include "golib/errors/errors.h"
#include "x/mod/sumdb/note/note.h"
#include "x/mod/sumdb/tlog/tlog.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sumdb {

using golib::error;
using golib::Result;

class ClientOps {
public:
  virtual ~ClientOps() = default;
  // The body of the server's answer for path ("/lookup/...", "/tile/..."), which may hold
  // at most maxSize bytes: a longer answer is an error, and no more of it is read.
  virtual Result<std::string> ReadRemote(std::string_view path, int64_t maxSize) = 0;
  // A configuration file: "key" (the verifier key) and NAME + "/latest" (the latest tree
  // seen); a missing one reads as empty.
  virtual Result<std::string> ReadConfig(std::string_view file) = 0;
  // Replaces file's content old by data; ErrWriteConflict when it no longer holds old.
  virtual error WriteConfig(std::string_view file, std::string_view old, std::string_view data) = 0;
  // Cache files (NAME + "/" + tile path); a missing one is an error.
  virtual Result<std::string> ReadCache(std::string_view file) = 0;
  virtual void WriteCache(std::string_view file, std::string_view data) = 0;
  virtual void Log(std::string_view msg) = 0;
  // Told of proof that the server lies; the go command stops there.
  virtual void SecurityError(std::string_view msg) = 0;
};

extern const error ErrWriteConflict; // "sumdb: write conflict"
extern const error ErrSecurity;      // "security error"

inline constexpr int TileHeight = 8;
// A lookup answer is a record of a few lines and a signed tree note, a few hundred bytes:
// this leaves room for long paths and many signatures and no more.
inline constexpr int64_t MaxLookupAnswer = 64 << 10;

class Client {
public:
  explicit Client(ClientOps& ops) : ops_(ops) {}
  // The lines "path version hash" the database holds for path at version; a version
  // ending in "/go.mod" gives the go.mod line. A record without such a line (another
  // module's record, proved in the tree all the same) is refused: it answers another
  // question, and taking it would let any hash pass.
  Result<std::vector<std::string>> Lookup(std::string_view path, std::string_view version);

private:
  error Init();
  // Takes the tree of signed note msg as the latest when it extends the kept one.
  Result<tlog::Tree> MergeLatest(std::string_view msg);
  // A hash reader over the tiles of the tree of size n; fresh ones come from the server.
  tlog::HashReader TileReader(int64_t n, bool fresh);
  Result<std::string> ReadTile(const tlog::Tile& t, bool fresh);
  error Insecure(std::string msg);

  ClientOps& ops_;
  std::mutex mu_;
  bool ready_ = false;
  error initErr_;
  std::string name_;
  std::shared_ptr<note::Verifier> verifier_;
  std::map<std::string, std::string> tiles_; // this process's tiles, by path
};

} // namespace sumdb
