// The roster's outputs for a 31-day month of 20 and of 60 staff, every staff-day with an entry:
// the page's SVG text, the PNG export at scale 2, the PDF and the workbook. Reports each
// output's size beside the time. The renderer reads the fonts the build copies beside the
// program (build-release/resources/fonts), so run it from the build folder's parent.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include <filesystem>

#include "output/excel.hpp"
#include "output/layout.hpp"
#include "output/render.hpp"
#include "roster_months.hpp"

namespace {

void layout(benchmark::State& state) {
  const auto [plan, rows] = roster_months::roster_month(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string svg = output::layout::build(plan, rows, "ネモリカ食堂 駅前店", false);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg);
  }
  state.counters["svg_kb"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(layout)->ArgName("staff")->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);

std::filesystem::path resources;

// One output of the page (or of the month) per iteration; its size in kilobytes.
template <class Make>
void output_of(benchmark::State& state, Make make) {
  const auto [plan, rows] = roster_months::roster_month(static_cast<std::size_t>(state.range(0)));
  const output::render::Renderer fonts = output::render::Renderer::in(resources);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = make(fonts, plan, rows);
    if (!out) {
      state.SkipWithError(out.error().c_str());
      return;
    }
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["kb"] = static_cast<double>(bytes) / 1024.0;
}

void png(benchmark::State& state) {
  output_of(state, [](const auto& fonts, const auto& plan, const auto& rows) {
    return output::render::to_png(fonts, output::layout::build(plan, rows, "ネモリカ食堂 駅前店", true), 2.0F);
  });
}
void pdf(benchmark::State& state) {
  output_of(state, [](const auto& fonts, const auto& plan, const auto& rows) {
    return output::render::to_pdf(fonts, output::layout::build(plan, rows, "ネモリカ食堂 駅前店", false));
  });
}
void xlsx(benchmark::State& state) {
  output_of(state, [](const auto&, const auto& plan, const auto& rows) {
    return output::excel::build_with(plan, rows, "ネモリカ食堂 駅前店");
  });
}
BENCHMARK(png)->ArgName("staff")->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(pdf)->ArgName("staff")->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(xlsx)->ArgName("staff")->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  resources = std::filesystem::path(argv[0]).parent_path().parent_path() / "resources";
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
