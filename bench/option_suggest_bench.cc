// The cost of a did-you-mean hint and of a completion: building the candidate list of the
// whole option table once, then one search.
#include <benchmark/benchmark.h>

#include "options/suggest.h"

static void BM_BuildAndSuggest(benchmark::State& state) {
  for (auto _ : state) {
    option_suggester suggester;
    benchmark::DoNotOptimize(suggester.suggest_option("fsanitize=adress"));
  }
}
BENCHMARK(BM_BuildAndSuggest);

static void BM_SuggestOnBuiltList(benchmark::State& state) {
  option_suggester suggester;
  suggester.build_option_suggestions(nullptr);
  for (auto _ : state)
    benchmark::DoNotOptimize(suggester.suggest_option("Wunused-varable"));
}
BENCHMARK(BM_SuggestOnBuiltList);

static void BM_Completion(benchmark::State& state) {
  option_suggester suggester;
  suggester.build_option_suggestions(nullptr);
  for (auto _ : state) {
    auto_vec<char*> results;
    suggester.get_completions("-fsanitize=", &results);
    free_completions(&results);
  }
}
BENCHMARK(BM_Completion);
