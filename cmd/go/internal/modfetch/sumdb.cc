// The checksum database of GOSUMDB: which modules it is asked about, the connection (made
// once per process; reached through the first proxy that says it serves the database, else
// directly), and the operations x/mod's client reads and keeps its state through.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/cfg/settings.h"
#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "cmd/go/internal/modfetch/fetch.h"
#include "cmd/go/internal/modfetch/proxy.h"
#include "cmd/go/internal/web/web.h"
#include "golib/fmt/fmt.h"
#include "golib/io/io.h"
#include "golib/net/url/url.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"
#include "x/mod/sumdb/client.h"
#include "x/mod/sumdb/note/note.h"

#include <memory>
#include <mutex>
#include <optional>

namespace modfetch {

using namespace golib;

namespace {

// 64 << 10 is 65536 bytes, the most that is read of the answer to "/supported".
constexpr int64_t maxSupported = 64 << 10;

// The callbacks sumdb::Client works through. Its data lives in three places: the remote database
// below base_, the lasting state below cfg::SumdbDir, and the cache in the module cache.
class dbClient final : public sumdb::ClientOps {
public:
  // base is set when GOSUMDB gives an address of its own. Left empty, it is chosen by initBase at
  // the first remote read.
  dbClient(std::string key, std::string name, url::URL direct, std::optional<url::URL> base)
      : key_(std::move(key)), name_(std::move(name)), direct_(std::move(direct)),
        base_(std::move(base)) {}

  // Concurrent reads wait for a single initBase. Its failure is kept in baseErr_ and returned to
  // every later read without another try. Without a failure base_ is set, so it may be
  // dereferenced.
  Result<std::string> ReadRemote(std::string_view path, int64_t maxSize) override {
    std::call_once(baseOnce_, [this] { initBase(); });
    if (baseErr_)
      return {"", baseErr_};
    return web::GetBytes(web::Join(*base_, path), maxSize);
  }

  // "key" is answered from memory and needs no directory; any other name is a file below
  // cfg::SumdbDir.
  Result<std::string> ReadConfig(std::string_view file) override {
    if (file == "key")
      return {key_, nullptr};
    if (cfg::SumdbDir.empty())
      return {"",
              fmt::Errorf("could not locate sumdb file: missing $GOPATH: %s", cfg::GoPathError)};
    auto [data, err] = lockedfile::Read(filepath::Join(cfg::SumdbDir, std::string(file)));
    // The first connection to a database has no "latest" file yet.
    if (err && errors::Is(err, os::ErrNotExist))
      return {"", nullptr};
    return {data, err};
  }

  // A compare-and-swap on a file: old is the content the caller last saw. The lock from Edit is
  // held from the read to the close, so another process cannot write in between. If the file holds
  // neither nothing nor old, ErrWriteConflict tells the caller to read it again.
  error WriteConfig(std::string_view file, std::string_view old, std::string_view data) override {
    if (file == "key")
      return errors::New("cannot write key");
    if (cfg::SumdbDir.empty())
      return fmt::Errorf("could not locate sumdb file: missing $GOPATH: %s", cfg::GoPathError);
    std::string targ = filepath::Join(cfg::SumdbDir, std::string(file));
    (void)os::MkdirAll(filepath::Dir(targ), 0777);
    auto [f, err] = lockedfile::Edit(targ);
    if (err)
      return err;
    // Every return after the file is open goes through here, so that it is closed and its lock
    // released. An earlier error wins over one from Close.
    auto finish = [&f = f](error e) {
      error cerr = f->Close();
      return e ? e : cerr;
    };
    auto [cur, rerr] = io::ReadAll(*f);
    if (rerr)
      return finish(rerr);
    if (!cur.empty() && cur != old)
      return finish(sumdb::ErrWriteConflict);
    // ReadAll left the offset at the end. Seeking to 0 and truncating makes data the whole
    // content; without the truncation, shorter data would keep a tail of the old text.
    if (auto [off, serr] = f->Seek(0, 0); serr)
      return finish(serr);
    if (error terr = f->Truncate(0))
      return finish(terr);
    auto [n, werr] = f->Write(data);
    // A write that stops early without an error becomes one here, so the caller does not take the
    // state as saved.
    if (!werr && n != data.size())
      werr = io::ErrShortWrite;
    return finish(werr);
  }

  Result<std::string> ReadCache(std::string_view file) override {
    std::string targ = filepath::Join(cfg::GOMODCACHE, "cache/download/sumdb", std::string(file));
    auto [data, err] = lockedfile::Read(targ);
    // A file is created before its writer locks it: empty means not written yet.
    if (!err && data.empty())
      return {"", os::MakePathError("read", targ, os::ErrNotExist)};
    return {data, err};
  }

  // Errors are dropped: the interface returns nothing, and a missing cache entry only means that
  // the data is read remotely again.
  void WriteCache(std::string_view file, std::string_view data) override {
    std::string targ = filepath::Join(cfg::GOMODCACHE, "cache/download/sumdb", std::string(file));
    (void)os::MkdirAll(filepath::Dir(targ), 0777);
    auto [f, err] =
        lockedfile::OpenFile(targ, os::O_WRONLY | os::O_CREATE | os::O_TRUNC | os::NoFollow, 0666);
    if (err)
      return;
    (void)f->Write(data);
    (void)f->Close();
  }

  void Log(std::string_view) override {}

  // Fatalf ends the process. The message is passed as an argument, so a "%" in it is printed as it
  // is.
  void SecurityError(std::string_view msg) override { base::Fatalf("%s", msg); }

private:
  // The first proxy that serves the database is used for every read; without one (404,
  // 410, a fall-back, "direct" or "off") the database is read at its own address.
  void initBase() {
    // An address given in GOSUMDB is final, and no proxy is asked.
    if (base_)
      return;
    // Returning nil ends the walk with this proxy as the base. With an error, TryProxies decides
    // by its kind and by the separator whether the next entry is asked.
    error err = TryProxies([&](std::string_view proxy) -> error {
      if (proxy == "noproxy")
        return errPublicPath;
      // There is no proxy to ask behind these entries. errLookupOff counts as not-exist, which
      // leads to direct_ below unless a proxy gave a better error.
      if (proxy == "direct" || proxy == "off")
        return errLookupOff;
      auto [proxyURL, perr] = url::Parse(proxy);
      if (perr)
        return web::RedactedParseError(perr);
      // The answer's body says nothing: only its status counts.
      if (auto [data, gerr] =
              web::GetBytes(web::Join(proxyURL, "sumdb/" + name_ + "/supported"), maxSupported);
          gerr)
        return gerr;
      base_ = web::Join(proxyURL, "sumdb/" + name_);
      return nullptr;
    });
    // Not-exist means that no proxy offers the database. Any other failure, such as a 500 that
    // ended the walk, is kept as the error instead of going around the proxies.
    if (err && errors::Is(err, os::ErrNotExist))
      base_ = direct_;
    else if (err)
      baseErr_ = err;
  }

  std::string key_, name_;
  url::URL direct_;
  // Guards the choice of base_ and baseErr_, which do not change afterwards.
  std::once_flag baseOnce_;
  std::optional<url::URL> base_;
  error baseErr_;
};

// Either err is set and both pointers are null, or both are set. client works on *ops and is
// declared after it, so it is destroyed first.
struct db {
  std::string name;
  std::unique_ptr<dbClient> ops;
  std::unique_ptr<sumdb::Client> client;
  error err;
};

// The database GOSUMDB names: "NAME-OR-KEY" or "NAME-OR-KEY URL".
void dbDial(db& d) {
  std::string gosumdb = cfg::GOSUMDB;
  // The alias is reached at its own address but verified as the default database.
  if (gosumdb == cfg::settings::SumdbAlias)
    gosumdb =
        std::string(cfg::settings::SumdbName) + " " + std::string(cfg::settings::SumdbAliasURL);
  std::vector<std::string> key;
  // Fields splits at runs of white space, so a GOSUMDB of blanks gives no fields and ends in
  // "missing GOSUMDB".
  for (std::string_view f : strings::Fields(gosumdb))
    key.emplace_back(f);
  // Only the default database may be given by its bare name, which is replaced with its full key
  // here. Any other must come as a key that NewVerifier can parse.
  if (!key.empty() && key[0] == cfg::settings::SumdbName)
    key[0] = cfg::settings::SumdbKey;
  if (key.empty()) {
    d.err = errors::New("missing GOSUMDB");
    return;
  }
  if (key.size() > 2) {
    d.err = errors::New("invalid GOSUMDB: too many fields");
    return;
  }
  auto [vkey, verr] = note::NewVerifier(key[0]);
  if (verr) {
    d.err = fmt::Errorf("invalid GOSUMDB: %v", verr);
    return;
  }
  std::string name = vkey->Name();
  // No more than a host and a path in the name.
  auto [direct, uerr] = url::Parse("https://" + name);
  // A copy with just the scheme, host and path. It differs from direct when the name carried more:
  // "sum.example/db?x=1" parses with a query that plain lacks, and is refused.
  url::URL plain;
  plain.Scheme = "https";
  plain.Host = direct.Host;
  plain.Path = direct.Path;
  plain.RawPath = direct.RawPath;
  // A non-empty RawPath means an unusual escape in the name, as in "sum.example/a%2Fb".
  if (uerr || strings::HasSuffix(name, "/") || !(direct == plain) || !direct.RawPath.empty() ||
      direct.Host.empty()) {
    d.err = fmt::Errorf("invalid sumdb name (must be host[/path]): %s %+v", name, direct);
    return;
  }
  std::optional<url::URL> base;
  if (key.size() == 2) {
    // An address of its own bypasses the proxies.
    auto [u, berr] = url::Parse(key[1]);
    if (berr) {
      d.err = fmt::Errorf("invalid GOSUMDB URL: %v", web::RedactedParseError(berr));
      return;
    }
    base = u;
  }
  // Filled in after the last check, so an early return leaves no half-made client.
  d.name = name;
  d.ops = std::make_unique<dbClient>(key[0], name, direct, base);
  d.client = std::make_unique<sumdb::Client>(*d.ops);
}

// Dialed at the first check that needs it, once for all threads. A bad GOSUMDB stays in d.err and
// fails each later check the same way.
db& theDB() {
  static db d;
  static std::once_flag once;
  std::call_once(once, [] { dbDial(d); });
  return d;
}

} // namespace

bool useSumDB(const module::Version& mod) {
  return cfg::GOSUMDB != "off" && !module::MatchPrefixPatterns(cfg::GONOSUMDB, mod.Path);
}

// mod.Version may end in "/go.mod": then h is the hash of the go.mod file alone. "v1.0.0/go.mod"
// is looked up in full, while errors show v1.0.0 and call it "go.mod".
error checkSumDB(const module::Version& mod, std::string_view h) {
  module::Version bare = mod;
  std::string noun = "module";
  if (strings::HasSuffix(mod.Version, "/go.mod")) {
    bare.Version = std::string(strings::TrimSuffix(mod.Version, "/go.mod"));
    noun = "go.mod";
  }
  db& d = theDB();
  if (d.err)
    return module::VersionError(bare, fmt::Errorf("verifying %s: %v", noun, d.err));
  auto [lines, err] = d.client->Lookup(mod.Path, mod.Version);
  if (err)
    return module::VersionError(bare, fmt::Errorf("verifying %s: %v", noun, err));
  const std::string have = mod.Path + " " + mod.Version + " " + std::string(h);
  // The mismatch text cuts the line at prefix.size() - 3, which keeps the three characters "h1:"
  // in front of the hash shown.
  const std::string prefix = mod.Path + " " + mod.Version + " h1:";
  for (const std::string& line : lines) {
    // The full line must agree. For the same path and version, the first "h1:" line with another
    // hash is a mismatch; lines of other kinds are passed over.
    if (line == have)
      return nullptr;
    if (strings::HasPrefix(line, prefix))
      return module::VersionError(
          bare, fmt::Errorf("verifying %s: checksum mismatch\n\tdownloaded: %v\n\t%s: %v\n\n"
                            "SECURITY ERROR\n"
                            "This download does NOT match the one reported by the checksum "
                            "server.\n"
                            "The bits may have been replaced on the origin server, or an "
                            "attacker may\n"
                            "have intercepted the download attempt.\n\n"
                            "For more information, see 'go help module-auth'.\n",
                            noun, h, d.name, line.substr(prefix.size() - 3)));
  }
  return nullptr;
}

} // namespace modfetch
