#include "gotidy/gotidy.h"

#include "gotidy/interrupt.h"
#include "gotidy/rewrite.h"

#include "cmd/internal/diff/diff.h"
#include "golib/flag/flag.h"
#include "golib/fmt/fmt.h"
#include "golib/go/parser/parser.h"
#include "golib/go/printer/printer.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/pprof/pprof.h"
#include "golib/runtime/proc.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <iostream>
#include <malloc.h>
#include <mutex>
#include <random>
#include <unistd.h>

namespace gotidy {

namespace ast = golib::ast;
namespace os = golib::os;
using golib::error;
using golib::Result;
using golib::errors::New;

namespace {

// Bounds the files open at once: each open, create or write takes a slot until it is done.
class FdSlots {
public:
  void Take() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return free_ > 0; });
    free_--;
  }
  void Give() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      free_++;
    }
    cv_.notify_one();
  }

private:
  std::mutex mu_;
  std::condition_variable cv_;
  int free_ = 200;
};

FdSlots fdSlots;

struct FdSlot {
  FdSlot() { fdSlots.Take(); }
  ~FdSlot() { fdSlots.Give(); }
  FdSlot(const FdSlot&) = delete;
  FdSlot& operator=(const FdSlot&) = delete;
};

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimSpace(std::string_view s) {
  while (!s.empty() && isSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

bool contains(const error& err, std::string_view text) {
  return err.Error().find(text) != std::string::npos;
}

enum class Fragment { None, Decls, Stmts };

struct Parsed {
  ast::File* file = nullptr;
  Fragment fragment = Fragment::None;
  error err;
};

// Parses a whole file; standard input may also be a declaration or statement list, which
// gets wrapped into a file.
Parsed parse(golib::token::FileSet& fset, const std::string& filename, const Source& source,
             bool fragmentOk, unsigned mode, ast::Arena& arena) {
  auto [file, err] = golib::parser::ParseFile(fset, filename, source, mode, arena);
  std::string_view src = source.View();
  if (!err || !fragmentOk || !contains(err, "expected 'package'"))
    return {file, Fragment::None, err};
  auto [dfile, derr] =
      golib::parser::ParseFile(fset, filename, std::string("package p;").append(src), mode, arena);
  if (!derr)
    return {dfile, Fragment::Decls, nullptr};
  if (!contains(derr, "expected declaration"))
    return {dfile, Fragment::None, derr};
  auto [sfile, serr] = golib::parser::ParseFile(
      fset, filename, std::string("package p; func _() {").append(src).append("\n\n}"), mode,
      arena);
  return {sfile, serr ? Fragment::None : Fragment::Stmts, serr};
}

// Prints the file; a fragment keeps the input's surrounding white space and its indent.
Result<std::string> format(const golib::token::FileSet& fset, const Parsed& p,
                           std::string_view src) {
  golib::printer::Config cfg;
  cfg.Mode =
      golib::printer::UseSpaces | golib::printer::TabIndent | golib::printer::NormalizeNumbers;
  cfg.Tabwidth = 8;
  if (p.fragment == Fragment::None) {
    std::string out;
    error err = cfg.Fprint(out, fset, p.file);
    return {std::move(out), err};
  }
  size_t i = 0, j = 0;
  while (j < src.size() && isSpace(src[j])) {
    if (src[j] == '\n')
      i = j + 1;
    j++;
  }
  std::string res(src.substr(0, i));
  int indent = 0;
  bool hasSpace = false;
  for (size_t k = i; k < j; k++) {
    if (src[k] == ' ')
      hasSpace = true;
    else if (src[k] == '\t')
      indent++;
  }
  if (indent == 0 && hasSpace)
    indent = 1;
  res.append(indent, '\t');
  cfg.Indent = indent + (p.fragment == Fragment::Stmts ? -1 : 0);
  std::string buf;
  if (error err = cfg.Fprint(buf, fset, p.file))
    return {"", err};
  std::string_view out = buf;
  if (p.fragment == Fragment::Decls) {
    out.remove_prefix(std::min(out.size(), static_cast<size_t>(cfg.Indent) + 10));
  } else {
    size_t ind = static_cast<size_t>(std::max(cfg.Indent, 0));
    out.remove_prefix(std::min(out.size(), 2 * ind + 21));
    out.remove_suffix(std::min(out.size(), size_t{2}));
  }
  out = trimSpace(out);
  if (out.empty())
    return {std::string(src), nullptr};
  res.append(out);
  size_t e = src.size();
  while (e > 0 && isSpace(src[e - 1]))
    e--;
  res.append(src.substr(e));
  return {res, nullptr};
}

// Rewrites the two header lines of a diff of temporary files to name the file.
Result<std::string> replaceTempFilename(const std::string& diff, const std::string& filename) {
  size_t nl1 = diff.find('\n');
  size_t nl2 = nl1 == std::string::npos ? nl1 : diff.find('\n', nl1 + 1);
  if (nl2 == std::string::npos)
    return {"", New(golib::fmt::Sprintf("got unexpected diff for %s", filename))};
  auto stamp = [](std::string_view line) {
    size_t t = line.rfind('\t');
    return t == std::string_view::npos ? std::string_view() : line.substr(t);
  };
  std::string_view l0(diff.data(), nl1), l1(diff.data() + nl1 + 1, nl2 - nl1 - 1);
  const std::string& f = filename;
  std::string out =
      "--- " + f + ".orig" + std::string(stamp(l0)) + "\n+++ " + f + std::string(stamp(l1));
  out.append(diff, nl2);
  return {out, nullptr};
}

std::mutex randomMu;
std::mt19937_64 randomGen{std::random_device{}()};

std::string nextRandom() {
  std::lock_guard<std::mutex> lock(randomMu);
  return std::to_string(randomGen() >> 1);
}

// A new file beside filename holding data with the permission bits perm, entered in the
// set of rewrites an interrupt undoes (as soon as it exists: an interrupt removes it).
Result<std::list<Rewrite>::iterator> backupFile(const std::string& filename, std::string_view data,
                                                unsigned perm) {
  FdSlot slot;
  RewriteSet& set = Rewrites();
  std::list<Rewrite>::iterator entry;
  std::unique_ptr<os::File> f;
  {
    std::lock_guard<std::mutex> lock(set.mu);
    for (;;) {
      std::string bakname = filename + "." + nextRandom();
      auto [file, err] = os::OpenFile(bakname, os::O_RDWR | os::O_CREATE | os::O_EXCL, perm);
      if (!err) {
        f = std::move(file);
        entry = set.active.insert(set.active.end(), Rewrite{filename, bakname});
        break;
      }
      if (!os::IsExist(err))
        return {entry, err};
    }
  }
  error err = os::Chmod(entry->backup, perm);
  if (!err)
    err = f->Write(data).err;
  error cerr = f->Close();
  if (!err)
    err = cerr;
  if (err) { // an incomplete backup is of no use: the file itself is untouched
    std::lock_guard<std::mutex> lock(set.mu);
    os::Remove(entry->backup);
    set.active.erase(entry);
  }
  return {entry, err};
}

// The backups beside filename that an interrupted -w may have left, by the names
// backupFile gives (the file's name, a period and digits), in lexical order: a rewrite cut
// short by a signal no program can catch leaves the file cut and its backup whole.
std::vector<std::string> backupsOf(const std::string& filename) {
  std::vector<std::string> found;
  std::string base = golib::filepath::Base(filename);
  auto [entries, err] = os::ReadDir(golib::filepath::Dir(filename));
  if (err)
    return found;
  for (const os::DirEntry& e : entries) {
    std::string_view name = e.Name();
    if (e.IsDir() || name.size() <= base.size() + 1 || !name.starts_with(base) ||
        name[base.size()] != '.')
      continue;
    std::string_view digits = name.substr(base.size() + 1);
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      found.push_back(filename + "." + std::string(digits));
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Writes data to f, the file being rewritten. A test can stop gotidy half-way through the
// file named by GOTIDY_TEST_PAUSE_WRITE: a line then goes to that name + ".paused" (a FIFO
// the test reads) and the write waits for good, for the test's signal.
error writeData(os::File& f, const std::string& filename, std::string_view data) {
  const char* pause = std::getenv("GOTIDY_TEST_PAUSE_WRITE");
  if (!pause || filename != pause)
    return f.Write(data).err;
  if (error err = f.Write(data.substr(0, data.size() / 2)).err)
    return err;
  os::WriteFile(filename + ".paused", filename + "\n", 0600);
  for (;;)
    ::pause();
}

// Writes data over filename, whose complete backup is entry's. When the file cannot be
// opened for writing nothing was written: the backup goes and the file stays exactly as it
// was (owner, links, times). When a write fails, the backup is renamed back over the file.
// The file is truncated through its descriptor, not on opening: an interrupt that puts
// the backup back by name then leaves the writes to the old file, which nobody names.
error writeOver(const std::string& filename, std::list<Rewrite>::iterator entry,
                std::string_view data, unsigned perm) {
  FdSlot slot;
  RewriteSet& set = Rewrites();
  auto [f, oerr] = os::OpenFile(filename, os::O_WRONLY | os::O_CREATE, perm);
  if (oerr) {
    std::lock_guard<std::mutex> lock(set.mu);
    os::Remove(entry->backup);
    set.active.erase(entry);
    return oerr;
  }
  {
    std::lock_guard<std::mutex> lock(set.mu);
    entry->writing = true;
  }
  error err = f->Truncate(0);
  if (!err)
    err = writeData(*f, filename, data);
  error cerr = f->Close();
  if (!err)
    err = cerr;
  std::lock_guard<std::mutex> lock(set.mu);
  if (err)
    os::Rename(entry->backup, filename);
  else
    err = os::Remove(entry->backup);
  set.active.erase(entry);
  return err;
}

// Weight of a file: its size, or -1 (run alone) for what is not a regular file.
int64_t fileWeight(const std::string& path, const os::FileInfo* info) {
  if (!info)
    return -1;
  os::FileInfo resolved = *info;
  if (info->Mode().Type() == os::ModeSymlink) {
    auto [st, err] = os::Stat(path);
    if (err)
      return -1;
    resolved = st;
  }
  if (!resolved.Mode().IsRegular())
    return -1;
  return resolved.Size();
}

// Walks dir in lexical order; stops at the first error of a directory read.
error walk(Sequencer& s, const Options& opts, const std::string& dir) {
  auto [entries, err] = os::ReadDir(dir);
  if (err)
    return err;
  std::sort(entries.begin(), entries.end(),
            [](const os::DirEntry& a, const os::DirEntry& b) { return a.Name() < b.Name(); });
  for (const os::DirEntry& e : entries) {
    std::string path = golib::filepath::Join(dir, e.Name());
    if (e.IsDir()) {
      if (error werr = walk(s, opts, path))
        return werr;
      continue;
    }
    const std::string& name = e.Name();
    if (name.starts_with(".") || !name.ends_with(".go"))
      continue;
    auto [info, ierr] = e.Info();
    if (ierr) {
      s.AddReport(ierr);
      continue;
    }
    s.Add(fileWeight(path, &info), [&opts, path, info = info](Reporter& r) {
      return ProcessFile(opts, path, &info, nullptr, r);
    });
  }
  return nullptr;
}

void usage() {
  std::cerr << "usage: gotidy [flags] [path ...]\n";
}

// Parses one side of a rewrite rule; a failure ends the program.
const ast::Expr* parseExpr(ast::Arena& arena, const std::string& s, std::string_view what) {
  golib::token::FileSet fset;
  auto [x, err] = golib::parser::ParseExprFrom(fset, "", s, 0, arena);
  if (err) {
    std::cerr << golib::fmt::Sprintf("parsing %s %s at %s\n", what, s, err.Error());
    os::Exit(2);
  }
  return x;
}

void initRewrite(Options& opts, const std::string& rule) {
  if (rule.empty())
    return;
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = rule.find("->", start)) != std::string::npos; start = at + 2)
    parts.push_back(rule.substr(start, at - start));
  parts.push_back(rule.substr(start));
  if (parts.size() != 2) {
    std::cerr << "rewrite rule must be of the form 'pattern -> replacement'\n";
    os::Exit(2);
  }
  opts.ruleArena = std::make_shared<ast::Arena>();
  opts.pattern = parseExpr(*opts.ruleArena, parts[0], "pattern");
  opts.replacement = parseExpr(*opts.ruleArena, parts[1], "replacement");
}

} // namespace

Result<Source> ReadSource(const std::string& filename, const os::FileInfo* info,
                          golib::io::Reader* in) {
  std::optional<FdSlot> slot;
  std::unique_ptr<os::File> file;
  if (!in) {
    slot.emplace();
    auto [f, err] = os::Open(filename);
    if (err)
      return {Source(), err};
    file = std::move(f);
    in = file.get();
  }
  if (!info || !info->Mode().IsRegular() || info->Size() < 0) {
    auto [text, err] = golib::io::ReadAll(*in);
    return {Source(std::move(text)), err};
  }
  // One byte more than the size: a file that grew is seen to. The room for it is part of
  // the padding.
  size_t size = static_cast<size_t>(info->Size());
  size_t n = 0;
  error err;
  Source text = Source::Read(size, [&](std::span<char> room) {
    auto r = golib::io::ReadFull(*in, room);
    n = r.n;
    err = r.err;
    return n;
  });
  if (err && err != golib::io::ErrEOF && err != golib::io::ErrUnexpectedEOF)
    return {Source(), err};
  if (n < size)
    return {Source(), New(golib::fmt::Sprintf(
                          "error: size of %s changed during reading (from %d to %d bytes)",
                          filename, size, n))};
  if (n > size)
    return {Source(), New(golib::fmt::Sprintf(
                          "error: size of %s changed during reading (from %d to >=%d bytes)",
                          filename, size, size + 1))};
  return {std::move(text), nullptr};
}

error ProcessFile(const Options& opts, const std::string& filename, const os::FileInfo* info,
                  golib::io::Reader* in, Reporter& r) {
  auto [source, rerr] = ReadSource(filename, info, in);
  if (rerr)
    return rerr;
  std::string_view src = source.View();
  std::string res;
  {
    // The tree goes as soon as the text is printed: a task that waits for its turn to
    // report holds only the old and the new text.
    golib::token::FileSet fset;
    ast::Arena arena; // the tree's names and literals view source, with no copy
    unsigned mode = golib::parser::ParseComments;
    if (opts.allErrors)
      mode |= golib::parser::AllErrors;
    // Only -s asks what names refer to.
    if (!opts.simplify)
      mode |= golib::parser::SkipObjectResolution;
    Parsed p = parse(fset, filename, source, info == nullptr, mode, arena);
    if (p.err && !in) {
      // A file that no longer parses may be one a killed rewrite cut short: its backups say
      // where its text went.
      std::vector<std::string> backups = backupsOf(filename);
      if (backups.empty())
        return p.err;
      r.Report(p.err);
      for (const std::string& b : backups)
        r.Warnf("note: " + b + " may hold the text before an interrupted rewrite\n");
      return nullptr;
    }
    if (p.err)
      return p.err;
    if (opts.pattern) {
      if (p.fragment == Fragment::None)
        p.file = RewriteFile(arena, fset, opts.pattern, opts.replacement, p.file);
      else
        r.Warnf("warning: rewrite ignored for incomplete programs\n");
    }
    ast::SortImports(fset, p.file);
    if (opts.simplify)
      Simplify(p.file);
    auto [out, ferr] = format(fset, p, src);
    if (ferr)
      return ferr;
    res = std::move(out);
  }
  if (res != src) {
    if (opts.list)
      r.Write(filename + "\n");
    if (opts.write) {
      if (!info)
        throw std::logic_error("-w should not have been allowed with stdin");
      unsigned perm = info->Mode().Perm();
      auto [entry, berr] = backupFile(filename, src, perm);
      if (berr)
        return berr;
      if (error err = writeOver(filename, entry, res, perm))
        return err;
    }
    if (opts.diff) {
      auto [data, derr] = cmd::diff::Diff("gotidy", src, res);
      if (!derr && !data.empty()) {
        auto [fixed, ferr2] = replaceTempFilename(data, filename);
        data = fixed;
        derr = ferr2;
      }
      if (derr)
        return New(golib::fmt::Sprintf("computing diff: %s", derr.Error()));
      r.Write(golib::fmt::Sprintf("diff -u %s %s\n", filename + ".orig", filename));
      r.Write(data);
    }
  }
  if (!opts.list && !opts.write && !opts.diff)
    return r.Write(std::move(res));
  return nullptr;
}

namespace {

// The bytes of files in flight per processor.
constexpr int64_t kWeightPerProc = int64_t{2} << 20;

int run(const std::vector<std::string>& args) {
  int64_t maxWeight = kWeightPerProc * golib::runtime::GOMAXPROCS(0);
  Sequencer s(maxWeight, os::Stdout(), os::Stderr());

  golib::flag::FlagSet flags("gotidy", golib::flag::ErrorHandling::ExitOnError);
  Options opts;
  std::string rule, cpuprofile;
  flags.BoolVar(&opts.list, "l", false, "list files whose formatting differs from gotidy's");
  flags.BoolVar(&opts.write, "w", false, "write result to (source) file instead of stdout");
  flags.StringVar(&rule, "r", "", "rewrite rule (e.g., 'a[b:len(a)] -> a[b:]')");
  flags.BoolVar(&opts.simplify, "s", false, "simplify code");
  flags.BoolVar(&opts.diff, "d", false, "display diffs instead of rewriting files");
  flags.BoolVar(&opts.allErrors, "e", false,
                "report all errors (not just the first 10 on different lines)");
  flags.StringVar(&cpuprofile, "cpuprofile", "", "write cpu profile to this file");
  flags.Usage = [&flags] {
    usage();
    flags.PrintDefaults();
  };
  flags.Parse(args);

  std::unique_ptr<os::File> profile;
  std::optional<FdSlot> profileSlot;
  if (!cpuprofile.empty()) {
    profileSlot.emplace();
    auto [f, err] = os::Create(cpuprofile);
    if (err) {
      s.AddReport(New(golib::fmt::Sprintf("creating cpu profile: %s", err.Error())));
      return s.GetExitCode();
    }
    profile = std::move(f);
    golib::pprof::StartCPUProfile(*profile);
  }
  initRewrite(opts, rule);

  const std::vector<std::string>& paths = flags.Args();
  if (paths.empty()) {
    if (opts.write)
      s.AddReport(New("error: cannot use -w with standard input"));
    else
      s.Add(0, [&opts](Reporter& r) {
        return ProcessFile(opts, "<standard input>", nullptr, &os::Stdin(), r);
      });
  }
  for (const std::string& arg : paths) {
    auto [info, err] = os::Stat(arg);
    if (err) {
      s.AddReport(err);
    } else if (!info.IsDir()) {
      s.Add(fileWeight(arg, &info), [&opts, arg, info = info](Reporter& r) {
        return ProcessFile(opts, arg, &info, nullptr, r);
      });
    } else if (error werr = walk(s, opts, arg)) {
      s.AddReport(werr);
    }
  }
  int code = s.GetExitCode();
  if (profile) {
    golib::pprof::StopCPUProfile();
    profile->Close();
  }
  return code;
}

} // namespace

int Main(const std::vector<std::string>& args) {
  // A write beyond the file-size limit must fail as an error, so that the backup goes back.
  std::signal(SIGXFSZ, SIG_IGN);
  // As a goroutine's may grow, each task's stack may reach 1 GB: the parser and printer
  // recurse as deep as the input nests, and the rewrite walks as deep as operator chains
  // are long. Only the pages touched take memory.
  golib::debug::SetMaxStack(size_t{1} << 30);
  // Each file's tree and texts are freed as soon as it is done, and the next file needs as
  // much again: up to the weight in flight per processor, what is freed stays in the
  // process rather than going back to the system only to be faulted in afresh.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kWeightPerProc));
  // The walk runs on such a stack too: with one processor, the sequencer runs the tasks
  // on the walking thread. This thread meanwhile waits for an interrupt.
  InterruptWatch watch;
  std::atomic<int> code{0};
  if (!golib::TryGo([&] {
        code = run(args);
        watch.Done();
      })) {
    // No second thread to be had: the work runs here, and an interrupt ends it at once.
    watch.Release();
    return run(args);
  }
  if (int sig = watch.Wait())
    InterruptWatch::DieOf(sig);
  return code;
}

} // namespace gotidy
