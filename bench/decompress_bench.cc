// Our decoders of compressed debug sections against the libraries that wrote the data: zlib,
// zstd and liblzma each decode the same input, so the ratio of the times is the figure to
// watch. The input is, by default, the largest shared library of the system (under
// /usr/lib/x86_64-linux-gnu and /usr/lib, at most 32 MiB), compressed when the benchmark
// starts; $KOB_BENCH_MATERIAL names another whole file, and $KOB_BENCH_DEBUG_FILE an ELF file
// whose ".debug_*" sections (up to 4 MiB) are the input instead. zlib and xz run at levels
// 1, 6 and 9, zstd at 1, 3, 9 and 19 (single-segment frames: the window holds the whole
// input). Throughput is reported in uncompressed bytes.
#include <benchmark/benchmark.h>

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

const bytes& debug_data() {
  static const bytes data = [] {
    if (const char* debug_file = std::getenv("KOB_BENCH_DEBUG_FILE"))
      return debug_sections(debug_file);
    const char* material = std::getenv("KOB_BENCH_MATERIAL");
    return read_file(material ? material : largest_shared_library());
  }();
  return data;
}

// The compressed inputs, one per level.
const bytes& zlib_input(int level) {
  static std::map<int, bytes> made;
  bytes& data = made[level];
  if (data.empty()) {
    const bytes& raw = debug_data();
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level);
    out.resize(size);
    data = out;
  }
  return data;
}

const bytes& zstd_input(int level) {
  static std::map<int, bytes> made;
  bytes& data = made[level];
  if (data.empty()) {
    const bytes& raw = debug_data();
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
    int window_log = 23; // a window that holds the whole input: a single segment
    while ((size_t{1} << window_log) < raw.size())
      ++window_log;
    ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, window_log);
    bytes out(ZSTD_compressBound(raw.size()));
    out.resize(ZSTD_compress2(context, out.data(), out.size(), raw.data(), raw.size()));
    ZSTD_freeCCtx(context);
    data = out;
  }
  return data;
}

const bytes& xz_input(int level) {
  static std::map<int, bytes> made;
  bytes& data = made[level];
  if (data.empty()) {
    const bytes& raw = debug_data();
    bytes out(lzma_stream_buffer_bound(raw.size()));
    size_t position = 0;
    lzma_easy_buffer_encode(static_cast<uint32_t>(level), LZMA_CHECK_CRC32, nullptr, raw.data(),
                            raw.size(), out.data(), &position, out.size());
    out.resize(position);
    data = out;
  }
  return data;
}

void finish(benchmark::State& state, const bytes& out) {
  if (out != debug_data())
    state.SkipWithError("decoded data differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * debug_data().size()));
  state.counters["input_KiB"] = static_cast<double>(debug_data().size()) / 1024;
}

void BM_inflate_ours(benchmark::State& state) {
  const bytes& in = zlib_input(static_cast<int>(state.range(0)));
  bytes out(debug_data().size());
  std::vector<uint16_t> scratch(backtrace::zdebug_scratch_size / 2);
  for (auto _ : state)
    if (!backtrace::inflate_zlib_buffer(in.data(), in.size(), scratch.data(), out.data(),
                                        out.size()))
      state.SkipWithError("decoding failed");
  finish(state, out);
}

void BM_inflate_zlib(benchmark::State& state) {
  const bytes& in = zlib_input(static_cast<int>(state.range(0)));
  bytes out(debug_data().size());
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(out.size());
    uncompress(out.data(), &size, in.data(), static_cast<uLong>(in.size()));
  }
  finish(state, out);
}

void BM_zstd_ours(benchmark::State& state) {
  const bytes& in = zstd_input(static_cast<int>(state.range(0)));
  bytes out(debug_data().size());
  std::vector<uint64_t> scratch(backtrace::compressed_section_scratch_size / 8);
  for (auto _ : state)
    if (!backtrace::decompress_zstd_frame(in.data(), in.size(),
                                          reinterpret_cast<unsigned char*>(scratch.data()),
                                          out.data(), out.size()))
      state.SkipWithError("decoding failed");
  finish(state, out);
}

void BM_zstd_library(benchmark::State& state) {
  const bytes& in = zstd_input(static_cast<int>(state.range(0)));
  bytes out(debug_data().size());
  ZSTD_DCtx* context = ZSTD_createDCtx();
  for (auto _ : state)
    ZSTD_decompressDCtx(context, out.data(), out.size(), in.data(), in.size());
  ZSTD_freeDCtx(context);
  finish(state, out);
}

void BM_xz_ours(benchmark::State& state) {
  const bytes& in = xz_input(static_cast<int>(state.range(0)));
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
  finish(state, out);
}

void BM_xz_library(benchmark::State& state) {
  const bytes& in = xz_input(static_cast<int>(state.range(0)));
  bytes out(debug_data().size());
  for (auto _ : state) {
    uint64_t limit = UINT64_MAX;
    size_t in_position = 0, out_position = 0;
    if (lzma_stream_buffer_decode(&limit, 0, nullptr, in.data(), &in_position, in.size(),
                                  out.data(), &out_position, out.size()) != LZMA_OK)
      state.SkipWithError("decoding failed");
  }
  finish(state, out);
}

} // namespace

// Ours and the peer's side by side, level by level, so that a change in the machine's load
// falls on both halves of a ratio alike.
#define KOB_PAIR(ours, peer, level)                                                              \
  BENCHMARK(ours)->Unit(benchmark::kMillisecond)->Arg(level);                                    \
  BENCHMARK(peer)->Unit(benchmark::kMillisecond)->Arg(level)
KOB_PAIR(BM_inflate_ours, BM_inflate_zlib, 1);
KOB_PAIR(BM_inflate_ours, BM_inflate_zlib, 6);
KOB_PAIR(BM_inflate_ours, BM_inflate_zlib, 9);
KOB_PAIR(BM_zstd_ours, BM_zstd_library, 1);
KOB_PAIR(BM_zstd_ours, BM_zstd_library, 3);
KOB_PAIR(BM_zstd_ours, BM_zstd_library, 9);
KOB_PAIR(BM_zstd_ours, BM_zstd_library, 19);
KOB_PAIR(BM_xz_ours, BM_xz_library, 1);
KOB_PAIR(BM_xz_ours, BM_xz_library, 6);
KOB_PAIR(BM_xz_ours, BM_xz_library, 9);
