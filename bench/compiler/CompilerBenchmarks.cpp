// The HLSL compiler's time per shader, in-process (Google Benchmark): the scene's three shaders and the
// largest sources of the reference corpus, beside the assembler assembling the scene's hand-written
// assembly forms (the baseline: the same tool's cheapest way to the same bytecode).
//   vorask_compiler_benchmarks ASSETS_DIR CORPUS_DIR [benchmark flags]
#include "tools/asset/ShaderAssembler.h"
#include "tools/hlsl/Compiler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using namespace vorask;

// Both directories are set by main before any benchmark runs. The registrations below happen
// earlier, during static initialisation, so they carry only short names, and the full paths are
// built when a benchmark is run.
std::string s_assets;
std::string s_corpus;

void Compile(benchmark::State& state, const std::string& path, const char* profile) {
    hlsl::CompileOptions options;
    options.profile = profile;
    for (auto _ : state) {
        // The compiler gets a path and a reader instead of the text, so reading the source counts
        // towards the time. Assemble reads its file once, before its timed loop.
        const hlsl::CompileResult result = hlsl::Compile(path, options, hlsl::ReadSourceFile);
        if (!result.succeeded) {
            // SkipWithError only marks the benchmark as failed, so the return is needed to leave
            // the loop.
            state.SkipWithError(("does not compile: " + path).c_str());
            return;
        }
        // Keeps the optimiser from discarding a result that nothing else uses.
        benchmark::DoNotOptimize(result.bytecode.data());
    }
}

// The name includes the stage: "default.vs" becomes shaders/default.vs.hlsl under the assets
// directory.
void CompileAsset(benchmark::State& state, const char* name, const char* profile) {
    Compile(state, s_assets + "/shaders/" + name + ".hlsl", profile);
}

void CompileCase(benchmark::State& state, const char* name, const char* profile) {
    Compile(state, s_corpus + "/cases/" + name + ".hlsl", profile);
}

void Assemble(benchmark::State& state, const char* name) {
    const auto text = hlsl::ReadSourceFile(s_assets + "/shaders/" + name + ".asm");
    if (!text) {
        state.SkipWithError("no assembly");
        return;
    }
    for (auto _ : state) {
        auto words = asset::Assemble(*text);
        benchmark::DoNotOptimize(words);
    }
}

// The second argument becomes part of the reported name, here CompileAsset/scene_vertex, which a
// benchmark filter can select.
BENCHMARK_CAPTURE(CompileAsset, scene_vertex, "default.vs", "vs_2_0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileAsset, scene_pixel, "default.ps", "ps_2_0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileAsset, scene_transparent, "transparent.ps", "ps_2_0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Assemble, scene_vertex, "default.vs")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Assemble, scene_pixel, "default.ps")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileCase, lighting, "in_lit", "vs_2_0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileCase, trigonometry, "in_vs_trig", "vs_2_0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileCase, flow, "cf_vs_flow", "vs_3_0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileCase, nested_loops, "cf_nested_loops", "ps_2_0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CompileCase, slot_limit, "lim_ps20_64slots", "ps_2_0")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int count, char** values) {
    if (count < 3) {
        std::fprintf(stderr, "usage: vorask_compiler_benchmarks ASSETS_DIR CORPUS_DIR [benchmark flags]\n");
        return 1;
    }
    s_assets = values[1];
    s_corpus = values[2];
    int rest = count - 2;
    // The library expects the program name first, then its flags. The corpus path has been copied,
    // so its slot can take the name. With a program, two directories and two flags, count is 5,
    // rest is 3, and values + 2 holds the name and both flags.
    values[2] = values[0];
    benchmark::Initialize(&rest, values + 2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
