// Our decoders of compressed debug sections against the libraries that wrote the data: zlib,
// zstd and liblzma each decode the same input, so the ratio of the times is the figure to
// watch. Two inputs by default, compressed when the benchmark starts: "large", the largest
// shared library of the system (under /usr/lib/x86_64-linux-gnu and /usr/lib, at most
// 32 MiB), and "llvm", the first 32 MiB of libLLVM-14 (code and tables of a large C++
// library). $KOB_BENCH_MATERIAL names another whole file, and $KOB_BENCH_DEBUG_FILE an ELF
// file whose ".debug_*" sections (up to 4 MiB) are the input instead ("material"). zlib and
// xz run at levels 1, 6 and 9, zstd at 1, 3, 9 and 19 (single-segment frames: the window
// holds the whole input). Every check a stream can carry is on and verified by both sides:
// zlib's Adler-32, a content checksum in the zstd frames, CRC-64 in the xz streams.
// Throughput is reported in uncompressed bytes. Ours and the peer's run side by side, input
// by input and level by level; --benchmark_enable_random_interleaving=true and repetitions
// spread a change in the machine's load over both halves of a ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <lzma.h>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>
#include <zstd.h>

#include "libutil/backtrace/decompress.h"
#include "libutil/backtrace/memory.h"

namespace {

using bytes = std::vector<unsigned char>;

// The largest shared library of the system up to 32 MiB: real code and data, of the size the
// decoders meet in debug sections.
std::string largest_shared_library() {
  std::string best = "/proc/self/exe";
  uintmax_t best_size = 0;
  std::error_code error;
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib"}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      std::string name = entry.path().filename().string();
      if (!entry.is_regular_file(error) || entry.is_symlink(error) ||
          name.find(".so") == std::string::npos)
        continue;
      uintmax_t size = entry.file_size(error);
      if (!error && size > best_size && size <= (32u << 20)) {
        best_size = size;
        best = entry.path().string();
      }
    }
  }
  return best;
}

bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The concatenated debug sections of an ELF file (the whole file when it has few), up to
// 4 MiB.
bytes debug_sections(const std::string& path) {
  bytes file = read_file(path);
  bytes out;
  Elf64_Ehdr header;
  if (file.size() >= sizeof header) {
    memcpy(&header, file.data(), sizeof header);
    size_t table_end = header.e_shoff + size_t{header.e_shnum} * sizeof(Elf64_Shdr);
    if (header.e_shentsize == sizeof(Elf64_Shdr) && header.e_shstrndx < header.e_shnum &&
        table_end <= file.size()) {
      std::vector<Elf64_Shdr> sections(header.e_shnum);
      memcpy(sections.data(), file.data() + header.e_shoff, table_end - header.e_shoff);
      const Elf64_Shdr& names = sections[header.e_shstrndx];
      for (const Elf64_Shdr& s : sections) {
        if (s.sh_type == SHT_NOBITS || s.sh_offset + s.sh_size > file.size() ||
            names.sh_offset + s.sh_name + 7 > file.size())
          continue;
        if (memcmp(file.data() + names.sh_offset + s.sh_name, ".debug_", 7) == 0)
          out.insert(out.end(), file.begin() + static_cast<long>(s.sh_offset),
                     file.begin() + static_cast<long>(s.sh_offset + s.sh_size));
      }
    }
  }
  if (out.size() < (1u << 20))
    out = file;
  if (out.size() > (4u << 20))
    out.resize(4u << 20);
  return out;
}

bytes file_head(const std::string& path, size_t limit) {
  bytes data = read_file(path);
  if (data.size() > limit)
    data.resize(limit);
  return data;
}

struct material {
  std::string name;
  bytes raw;
};

// The inputs, read once.
const std::vector<material>& materials() {
  static const std::vector<material> all = [] {
    std::vector<material> list;
    if (const char* debug_file = std::getenv("KOB_BENCH_DEBUG_FILE")) {
      list.push_back({"material", debug_sections(debug_file)});
    } else if (const char* path = std::getenv("KOB_BENCH_MATERIAL")) {
      list.push_back({"material", read_file(path)});
    } else {
      list.push_back({"large", read_file(largest_shared_library())});
      for (const char* llvm :
           {"/usr/lib/llvm-14/lib/libLLVM-14.so.1", "/usr/lib/x86_64-linux-gnu/libLLVM-14.so.1"}) {
        bytes head = file_head(llvm, 32u << 20);
        if (!head.empty()) {
          list.push_back({"llvm", std::move(head)});
          break;
        }
      }
    }
    return list;
  }();
  return all;
}

bytes zlib_compress(const bytes& raw, int level) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  bytes out(size);
  compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level);
  out.resize(size);
  return out;
}

bytes zstd_compress(const bytes& raw, int level) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
  int window_log = 23; // a window that holds the whole input: a single segment
  while ((size_t{1} << window_log) < raw.size())
    ++window_log;
  ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, window_log);
  bytes out(ZSTD_compressBound(raw.size()));
  out.resize(ZSTD_compress2(context, out.data(), out.size(), raw.data(), raw.size()));
  ZSTD_freeCCtx(context);
  return out;
}

bytes xz_compress(const bytes& raw, int level) {
  bytes out(lzma_stream_buffer_bound(raw.size()));
  size_t position = 0;
  lzma_easy_buffer_encode(static_cast<uint32_t>(level), LZMA_CHECK_CRC64, nullptr, raw.data(),
                          raw.size(), out.data(), &position, out.size());
  out.resize(position);
  return out;
}

// The compressed form of one input at one level, made on first use.
const bytes& compressed(const material& m, const char* format, int level) {
  static std::map<std::string, bytes> made;
  std::string key = m.name + "/" + format + "/" + std::to_string(level);
  auto found = made.find(key);
  if (found != made.end())
    return found->second;
  bytes data = format[0] == 'i'   ? zlib_compress(m.raw, level)
               : format[0] == 'z' ? zstd_compress(m.raw, level)
                                  : xz_compress(m.raw, level);
  return made.emplace(key, std::move(data)).first->second;
}

void finish(benchmark::State& state, const material& m, const bytes& out) {
  if (out != m.raw)
    state.SkipWithError("decoded data differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.raw.size()));
  state.counters["input_KiB"] = static_cast<double>(m.raw.size()) / 1024;
}

void inflate_ours(benchmark::State& state, const material& m, int level) {
  const bytes& in = compressed(m, "inflate", level);
  bytes out(m.raw.size());
  std::vector<uint16_t> scratch(backtrace::zdebug_scratch_size / 2);
  for (auto _ : state)
    if (!backtrace::inflate_zlib_buffer(in.data(), in.size(), scratch.data(), out.data(),
                                        out.size()))
      state.SkipWithError("decoding failed");
  finish(state, m, out);
}

void inflate_zlib(benchmark::State& state, const material& m, int level) {
  const bytes& in = compressed(m, "inflate", level);
  bytes out(m.raw.size());
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, in.data(), static_cast<uLong>(in.size())) != Z_OK)
      state.SkipWithError("decoding failed");
  }
  finish(state, m, out);
}

void zstd_ours(benchmark::State& state, const material& m, int level) {
  const bytes& in = compressed(m, "zstd", level);
  bytes out(m.raw.size());
  std::vector<uint64_t> scratch(backtrace::compressed_section_scratch_size / 8);
  for (auto _ : state)
    if (!backtrace::decompress_zstd_frame(in.data(), in.size(),
                                          reinterpret_cast<unsigned char*>(scratch.data()),
                                          out.data(), out.size()))
      state.SkipWithError("decoding failed");
  finish(state, m, out);
}

void zstd_library(benchmark::State& state, const material& m, int level) {
  const bytes& in = compressed(m, "zstd", level);
  bytes out(m.raw.size());
  ZSTD_DCtx* context = ZSTD_createDCtx();
  for (auto _ : state)
    if (ZSTD_isError(ZSTD_decompressDCtx(context, out.data(), out.size(), in.data(), in.size())))
      state.SkipWithError("decoding failed");
  ZSTD_freeDCtx(context);
  finish(state, m, out);
}

void xz_ours(benchmark::State& state, const material& m, int level) {
  const bytes& in = compressed(m, "xz", level);
  backtrace::backtrace_state bt{};
  bytes out;
  for (auto _ : state) {
    unsigned char* image = nullptr;
    size_t size = 0;
    if (!backtrace::unpack_mini_debug_info(&bt, in.data(), in.size(), nullptr, nullptr, &image,
                                           &size)) {
      state.SkipWithError("decoding failed");
      break;
    }
    if (out.empty())
      out.assign(image, image + size);
    backtrace::release_backtrace_memory(&bt, image, size, nullptr, nullptr);
  }
  finish(state, m, out);
}

void xz_library(benchmark::State& state, const material& m, int level) {
  const bytes& in = compressed(m, "xz", level);
  bytes out(m.raw.size());
  for (auto _ : state) {
    uint64_t limit = UINT64_MAX;
    size_t in_position = 0, out_position = 0;
    if (lzma_stream_buffer_decode(&limit, 0, nullptr, in.data(), &in_position, in.size(),
                                  out.data(), &out_position, out.size()) != LZMA_OK)
      state.SkipWithError("decoding failed");
  }
  finish(state, m, out);
}

using decoder = void (*)(benchmark::State&, const material&, int);

// On a loaded machine the fastest of the repetitions is the steadiest figure of each side.
double fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// Ours and the peer's side by side, input by input and level by level, so that a change in
// the machine's load falls on both halves of a ratio alike. Names: format_side/input/level.
void register_pairs() {
  struct pair {
    const char* format;
    decoder ours, peer;
    const char* peer_name;
    std::vector<int> levels;
  } pairs[] = {
      {"inflate", inflate_ours, inflate_zlib, "zlib", {1, 6, 9}},
      {"zstd", zstd_ours, zstd_library, "library", {1, 3, 9, 19}},
      {"xz", xz_ours, xz_library, "library", {1, 6, 9}},
  };
  for (const pair& p : pairs)
    for (const material& m : materials())
      for (int level : p.levels) {
        std::string suffix = "/" + m.name + "/" + std::to_string(level);
        const material* input = &m;
        decoder ours = p.ours, peer = p.peer;
        benchmark::RegisterBenchmark((std::string(p.format) + "_ours" + suffix).c_str(),
                                     [=](benchmark::State& state) { ours(state, *input, level); })
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", fastest);
        benchmark::RegisterBenchmark((std::string(p.format) + "_" + p.peer_name + suffix).c_str(),
                                     [=](benchmark::State& state) { peer(state, *input, level); })
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", fastest);
      }
}

const int registered = (register_pairs(), 0);

} // namespace
