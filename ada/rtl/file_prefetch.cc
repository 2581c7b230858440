// File queries answered ahead of a sequential walk, by worker threads (see file_prefetch.h).
// One table (in shards), keyed by the path's hash, holds every path a worker or the caller has
// claimed: a path is fetched once, and an answer the caller did not find ready is never served
// later (the caller made that call itself), so no answer is used twice or after a fresher one.
// An answer is served only for the path it was fetched for, and freed once used up.
#include "ada/rtl/file_prefetch.h"

#include "ada/rtl/os_lib.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace System::File_Prefetch {

namespace {

// What a worker fetched for one path; freed as soon as the caller has taken every part of it.
struct Answer {
  std::string Path; // the key's own text: two paths of one hash never share an answer
  int Error = 0;
  struct stat Info {};
  bool Has_Text = false;
  int64_t Text_Length = 0;
  std::string Text;
  bool Has_Header = false;
  ssize_t Got = -1;
  unsigned char Header[Header_Size] = {};
  bool Status_Taken = false, Text_Taken = false, Header_Taken = false;
};

uint64_t Key_Of(std::string_view path) {
  return std::hash<std::string_view>{}(path);
}

// The paths of one shard: a run over ten thousand units claims tens of thousands, and each
// stays to the end so that none is fetched or served twice, so a path takes one 8-byte slot
// of an open-addressed table: its hash with the two low bits replaced by its state (0 is an
// empty slot). Two paths whose hashes differ only there share a slot: the answer's own path
// keeps either from being served the other's, and the second is not fetched ahead. The
// answers not used up yet, a few hundred at most, are kept beside it by the same key.
class Path_Table {
public:
  enum State : uint64_t { Fetching = 1, Caller_Claimed = 2, Answered = 3 };

  static uint64_t Key(uint64_t hash) {
    const uint64_t key = hash & ~uint64_t{3};
    return key != 0 ? key : 4;
  }

  // The slot of KEY, added with state FRESH when missing (ADDED then true).
  uint64_t& Find_Or_Add(uint64_t key, State fresh, bool& added) {
    if (Slots.empty() || 4 * (Used + 1) > 3 * Slots.size())
      Grow();
    uint64_t& slot = Probe(key);
    added = slot == 0;
    if (added) {
      slot = key | fresh;
      ++Used;
    }
    return slot;
  }

  // The slot of KEY, or null.
  uint64_t* Find(uint64_t key) {
    if (Slots.empty())
      return nullptr;
    uint64_t& slot = Probe(key);
    return slot != 0 ? &slot : nullptr;
  }

  static State State_Of(uint64_t slot) { return static_cast<State>(slot & 3); }
  static void Set(uint64_t& slot, State state) { slot = (slot & ~uint64_t{3}) | state; }

  void Clear() {
    Slots.clear();
    Slots.shrink_to_fit();
    Used = 0;
    Answers.clear();
  }

  std::unordered_map<uint64_t, std::unique_ptr<Answer>> Answers;

private:
  // The slot that holds KEY, or the empty one where it would go (linear probing over a
  // power-of-two table; the shard was chosen by other bits of the hash).
  uint64_t& Probe(uint64_t key) {
    const std::size_t mask = Slots.size() - 1;
    for (std::size_t j = (key >> 16) & mask;; j = (j + 1) & mask)
      if (Slots[j] == 0 || (Slots[j] & ~uint64_t{3}) == key)
        return Slots[j];
  }

  void Grow() {
    std::vector<uint64_t> old = std::move(Slots);
    Slots.assign(old.empty() ? 64 : 2 * old.size(), 0);
    for (uint64_t slot : old)
      if (slot != 0)
        Probe(slot & ~uint64_t{3}) = slot;
  }

  std::vector<uint64_t> Slots;
  std::size_t Used = 0;
};

// Frees the answer of KEY once every part it holds was taken.
void Release_If_Used(Path_Table& table, uint64_t key, const Answer& a) {
  if (a.Status_Taken && (!a.Has_Text || a.Text_Taken) && (!a.Has_Header || a.Header_Taken))
    table.Answers.erase(key);
}

// The table is cut into shards, each with its own lock, so that the caller and the workers
// seldom wait for one another.
struct Shard {
  std::mutex Lock;
  Path_Table Table;
};
constexpr std::size_t Shard_Count = 64;
constexpr std::size_t Wake_Batch = 4;

// Everything lives on the heap and is never freed: a run may end (exit) with workers still
// waiting, and no destructor must run under them.
struct State {
  std::mutex Lock; // the jobs, Idle and Stopping
  std::condition_variable Wake;
  std::deque<std::pair<std::string, std::string>> Jobs;
  unsigned Idle = 0;
  Shard Shards[Shard_Count];
  std::vector<std::thread> Workers;
  Search_Setup Setup;
  bool Stopping = false;
  bool Stale = false; // the tables hold the answers of a stopped run, cleared at the next Start
  // The caller's own: the paths it queried while their shard was busy (see Served), and the
  // jobs it could not hand over while the queue was.
  std::unordered_set<uint64_t> Caller_Claimed;
  std::vector<std::pair<std::string, std::string>> Waiting;
};

Shard& Shard_Of(State& s, uint64_t key) {
  return s.Shards[(key >> 7) % Shard_Count];
}

State& The_State() {
  static State* state = new State;
  return *state;
}

std::atomic<bool> Running{false};
bool Child_Started = false;

// Reserves PATH for the calling worker; false when someone has it already.
bool Claim(State& s, const std::string& path) {
  const uint64_t hash = Key_Of(path);
  Shard& shard = Shard_Of(s, hash);
  std::lock_guard<std::mutex> hold(shard.Lock);
  bool added = false;
  shard.Table.Find_Or_Add(Path_Table::Key(hash), Path_Table::Fetching, added);
  return added;
}

void Publish(State& s, std::unique_ptr<Answer> fetched) {
  const uint64_t hash = Key_Of(fetched->Path);
  Shard& shard = Shard_Of(s, hash);
  const uint64_t key = Path_Table::Key(hash);
  std::lock_guard<std::mutex> hold(shard.Lock);
  uint64_t* slot = shard.Table.Find(key);
  if (!slot || Path_Table::State_Of(*slot) != Path_Table::Fetching)
    return;
  Path_Table::Set(*slot, Path_Table::Answered);
  shard.Table.Answers[key] = std::move(fetched);
}

std::string Joined(const std::string& prefix, const std::string& name) {
  if (!name.empty() && name.front() == '/')
    return name;
  return prefix + name;
}

// The whole text of the regular file PATH, of the size its status gives, into E.
void Read_Text(const std::string& path, Answer& e) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  e.Has_Text = true;
  e.Text_Length = e.Info.st_size;
  e.Text.resize(static_cast<size_t>(e.Info.st_size));
  size_t done = 0;
  while (done < e.Text.size()) {
    const ssize_t got = ::read(fd, e.Text.data() + done, e.Text.size() - done);
    if (got <= 0)
      break;
    done += static_cast<size_t>(got);
  }
  e.Text.resize(done);
  ::close(fd);
}

// The status of each candidate of NAME in turn, up to the first regular file, which is
// returned ("" when none is, or a candidate was someone else's). With TEXT, that file is also
// read, its text published with its status as one answer and copied to *TEXT.
std::string Search(State& s, const std::vector<std::string>& prefixes, const std::string& name,
                   std::string* text = nullptr) {
  for (const std::string& prefix : prefixes) {
    std::string path = Joined(prefix, name);
    if (!Claim(s, path))
      return "";
    auto e = std::make_unique<Answer>();
    e->Error = ::stat(path.c_str(), &e->Info) == 0 ? 0 : errno;
    const bool regular = e->Error == 0 && S_ISREG(e->Info.st_mode);
    if (regular && text) {
      Read_Text(path, *e);
      *text = e->Text;
    }
    e->Path = path;
    Publish(s, std::move(e));
    if (regular)
      return path;
  }
  return "";
}

void Fetch_Object(State& s, const std::string& path) {
  if (!Claim(s, path))
    return;
  auto e = std::make_unique<Answer>();
  e->Path = path;
  e->Error = ::stat(path.c_str(), &e->Info) == 0 ? 0 : errno;
  const bool known_complete = s.Setup.Objects_Complete_Before.tv_sec != 0 &&
                              OS_Lib::Earlier(e->Info.st_mtim, s.Setup.Objects_Complete_Before);
  if (e->Error == 0 && S_ISREG(e->Info.st_mode) && e->Info.st_size > 0 && !known_complete) {
    e->Has_Header = true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      e->Got = ::pread(fd, e->Header, Header_Size, 0);
      ::close(fd);
    }
  }
  Publish(s, std::move(e));
}

// The sources named by the dependency lines ("D name ...") of a library file's text.
void Fetch_Dependencies(State& s, std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (line.size() > 2 && line[0] == 'D' && line[1] == ' ') {
      const std::string_view rest = line.substr(2);
      const size_t blank = rest.find_first_of(" \t");
      const std::string name(rest.substr(0, blank));
      if (!name.empty())
        Search(s, s.Setup.Source_Prefixes, name);
    }
    at = end + 1;
  }
}

void Work(State& s) {
  for (;;) {
    std::pair<std::string, std::string> job;
    {
      std::unique_lock<std::mutex> hold(s.Lock);
      ++s.Idle;
      s.Wake.wait(hold, [&] { return s.Stopping || !s.Jobs.empty(); });
      --s.Idle;
      if (s.Stopping)
        return;
      job = std::move(s.Jobs.front());
      s.Jobs.pop_front();
      if (s.Idle > 0 && s.Jobs.size() >= Wake_Batch)
        s.Wake.notify_one();
    }
    Search(s, s.Setup.Source_Prefixes, job.first);
    std::string text;
    const std::string library = Search(s, s.Setup.Library_Prefixes, job.second, &text);
    if (library.empty())
      continue;
    if (s.Setup.Object_Name_For)
      Fetch_Object(s, s.Setup.Object_Name_For(library));
    Fetch_Dependencies(s, text);
  }
}

// The entry of PATH that may be served, or null; a path the workers have not answered is
// claimed for the caller, so that a late answer is dropped.
//
// The caller never waits for a worker: a worker that holds a lock may have lost its processor
// on a loaded machine. When the shard is busy, the caller makes the call itself and keeps the
// path in a set of its own, so that no answer for it is served later.
// With the answer, the table it is in and its key, for Release_If_Used.
struct Served_Answer {
  Answer* Fetched = nullptr;
  Path_Table* Table = nullptr;
  uint64_t Key = 0;
};

Served_Answer Served(const std::string& path, std::unique_lock<std::mutex>& hold) {
  State& s = The_State();
  const uint64_t hash = Key_Of(path);
  if (!s.Caller_Claimed.empty() && s.Caller_Claimed.count(hash) != 0)
    return {};
  Shard& shard = Shard_Of(s, hash);
  hold = std::unique_lock<std::mutex>(shard.Lock, std::try_to_lock);
  if (!hold.owns_lock()) {
    s.Caller_Claimed.insert(hash);
    return {};
  }
  const uint64_t key = Path_Table::Key(hash);
  bool added = false;
  uint64_t& slot = shard.Table.Find_Or_Add(key, Path_Table::Caller_Claimed, added);
  if (added || Path_Table::State_Of(slot) != Path_Table::Answered) {
    Path_Table::Set(slot, Path_Table::Caller_Claimed);
    return {};
  }
  // An answer already used up, or one for another path of the same key: the caller asks
  // itself.
  auto it = shard.Table.Answers.find(key);
  if (it == shard.Table.Answers.end() || it->second->Path != path)
    return {};
  return {it->second.get(), &shard.Table, key};
}
} // namespace

void Start(unsigned workers, Search_Setup setup) {
  if (Child_Started || Running.load(std::memory_order_relaxed) || workers == 0)
    return;
  State& s = The_State();
  for (std::thread& t : s.Workers)
    t.join();
  s.Workers.clear();
  if (s.Stale) {
    s.Jobs.clear();
    s.Caller_Claimed.clear();
    s.Waiting.clear();
    for (Shard& shard : s.Shards)
      shard.Table.Clear();
    s.Stale = false;
  }
  s.Setup = std::move(setup);
  s.Stopping = false;
  Running.store(true, std::memory_order_release);
  // The workers never take SIGINT or SIGTERM (a thread starts with its creator's mask): the
  // handler runs on the caller's thread, which knows the children it started.
  OS_Lib::Signal_Hold hold;
  try {
    for (unsigned j = 0; j < workers; ++j)
      s.Workers.emplace_back(Work, std::ref(s));
  } catch (const std::system_error&) {
    // No thread to be had: the caller makes every call itself.
    if (s.Workers.empty())
      Running.store(false, std::memory_order_release);
  }
}

bool Active() {
  return Running.load(std::memory_order_relaxed);
}

unsigned Workers() {
  return Active() ? static_cast<unsigned>(The_State().Workers.size()) : 0;
}

void Request(std::string source, std::string library) {
  if (!Active())
    return;
  State& s = The_State();
  s.Waiting.emplace_back(std::move(source), std::move(library));
  bool idle = false;
  {
    std::unique_lock<std::mutex> hold(s.Lock, std::try_to_lock);
    if (!hold.owns_lock())
      return;
    for (auto& job : s.Waiting)
      s.Jobs.push_back(std::move(job));
    s.Waiting.clear();
    // Waking a worker is a system call: the caller wakes one only when all are idle, for a
    // few jobs at once; a worker that finds more waiting wakes the next (see Work).
    idle = s.Idle == s.Workers.size() && s.Jobs.size() >= Wake_Batch;
  }
  if (idle)
    s.Wake.notify_one();
}

bool Take_Status(const char* path, struct stat& info, int& error) {
  if (!Active())
    return false;
  std::unique_lock<std::mutex> hold;
  const Served_Answer e = Served(path, hold);
  if (!e.Fetched || e.Fetched->Status_Taken)
    return false;
  e.Fetched->Status_Taken = true;
  info = e.Fetched->Info;
  error = e.Fetched->Error;
  Release_If_Used(*e.Table, e.Key, *e.Fetched);
  return true;
}

bool Take_Contents(const std::string& path, int64_t length, std::string& text) {
  if (!Active())
    return false;
  std::unique_lock<std::mutex> hold;
  const Served_Answer e = Served(path, hold);
  if (!e.Fetched || !e.Fetched->Has_Text || e.Fetched->Text_Taken ||
      e.Fetched->Text_Length != length)
    return false;
  e.Fetched->Text_Taken = true;
  text = std::move(e.Fetched->Text);
  Release_If_Used(*e.Table, e.Key, *e.Fetched);
  return true;
}

bool Take_Header(const std::string& path, unsigned char (&header)[Header_Size], ssize_t& got) {
  if (!Active())
    return false;
  std::unique_lock<std::mutex> hold;
  const Served_Answer e = Served(path, hold);
  if (!e.Fetched || !e.Fetched->Has_Header || e.Fetched->Header_Taken)
    return false;
  e.Fetched->Header_Taken = true;
  std::memcpy(header, e.Fetched->Header, Header_Size);
  got = e.Fetched->Got;
  Release_If_Used(*e.Table, e.Key, *e.Fetched);
  return true;
}

void Stop() {
  if (!Active())
    return;
  State& s = The_State();
  Running.store(false, std::memory_order_release);
  {
    std::lock_guard<std::mutex> hold(s.Lock);
    s.Stopping = true;
  }
  s.Wake.notify_all();
  // Nothing is served once stopped, so the workers may finish their last job on their own: the
  // caller does not wait for them (on a loaded machine one may wait long for its processor).
  // A later Start joins them before it empties the tables, which are left alone until then so
  // that a run that ends here does not spend its last milliseconds freeing them.
  s.Stale = true;
}

void Stop_For_Child() {
  Child_Started = true;
  Stop();
}

} // namespace System::File_Prefetch
