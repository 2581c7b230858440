// A checksum database for tests: a log of the go.sum lines it is given, one record per
// module version (its zip line and its go.mod line), signed with a key made at start-up
// and served over HTTP on 127.0.0.1 by the protocol x/mod's client speaks.
#pragma once

#include "golib/errors/errors.h"
#include "x/mod/sumdb/note/note.h"
#include "x/mod/sumdb/tlog/tlog.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sumdbtest {

using golib::error;
using golib::Result;

class Server {
public:
  // A new key for the database name.
  static Result<std::unique_ptr<Server>> New(const std::string& name);

  // Adds the records of go.sum text: lines "path version hash", grouped by module version
  // in order of first appearance; a version ending in "/go.mod" joins its version's record.
  error AddGoSum(std::string_view text);
  // After n answers that carry a tree, serve a second log of the same size whose last
  // record differs: the fork a lying server shows.
  void ForkAfter(int n);

  const std::string& VerifierKey() const { return vkey_; }
  // The answer to a GET of path: status and body.
  std::pair<int, std::string> Handle(const std::string& path);

  // Serves on 127.0.0.1 (port 0: any); calls ready with the port once listening, and stops
  // after idle seconds without a request or after max_requests requests.
  error Serve(int port, int idle_seconds, int max_requests, const std::function<void(int)>& ready);

private:
  struct Log {
    std::vector<std::string> records;
    std::vector<tlog::Hash> hashes;
    std::map<std::string, int64_t> index; // "path@version" -> record id
    error Add(const std::string& key, std::string data);
    tlog::HashReader Reader() const;
    std::string signedTree;
  };
  error Sign(Log& log);

  std::mutex mu_;
  std::shared_ptr<note::Signer> signer_;
  std::string vkey_;
  Log honest_, forked_;
  std::vector<std::string> order_;
  std::map<std::string, std::string> pending_; // key -> record data
  int forkAfter_ = -1;
  int treesServed_ = 0;
  bool lastForked_ = false;
};

} // namespace sumdbtest
