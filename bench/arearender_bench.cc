// Painting an SVG page of 300 shapes (rounded rectangles, circles, arcs,
// dashed strokes, opacity groups, with argument 1 masked by a gradient)
// expanded by the built-in definitions into 600 x 800 RGB pixels, against
// rsvg-convert drawing the same file (a process each time; its start-up
// alone is measured on an empty file).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/arearender/expanded_document.h"
#include "../tests/arearender/view_request.h"
#include "arearender/area_renderer.h"
#include "runtime/app_context.h"
#include "style/css_color.h"

namespace {

// Both painters are fed the same SVG text from page(), so their times can be compared. The
// in-process benchmark parses that text once before its timed loop and repeats only the painting
// into one buffer. The external one writes the text to a temporary file and times a complete shell
// command per iteration.
constexpr int kWidth = 600;
constexpr int kHeight = 800;

// The seed is fixed and the mask draws no numbers, so the masked and unmasked pages hold the same
// shapes at the same places.
std::string page(bool masked) {
  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='600' height='800'>";
  if (masked) {
    svg +=
        "<defs><linearGradient id='fade'><stop offset='0' stop-color='white'/><stop offset='1' "
        "stop-color='#404040'/></linearGradient><mask id='m' maskUnits='userSpaceOnUse' x='0' y='0' width='600' "
        "height='800'><rect width='600' height='800' fill='url(#fade)'/></mask></defs>";
  }
  uint32_t seed = 12345;
  auto next = [&](int range) {
    // Unsigned arithmetic wraps modulo 2^32 here. The upper 16 bits are used because the low bits
    // of such a generator repeat quickly: the first draw is 54236, which next(256) reduces to 220.
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % uint32_t(range));
  };
  for (int i = 0; i < 300; ++i) {
    const std::string colour = "rgb(" + std::to_string(next(256)) + "," + std::to_string(next(256)) + "," +
                               std::to_string(next(256)) + ")";
    // x stays within 0 to 559 and y within 0 to 759, so a 40 x 30 rectangle at the far corner
    // still ends at 599 and 789, inside the page.
    const std::string x = std::to_string(next(560)), y = std::to_string(next(760));
    if (i % 10 == 0) svg += masked ? "<g opacity='0.6' mask='url(#m)'>" : "<g opacity='0.6'>";
    switch (i % 4) {
      case 0:
        svg += "<rect x='" + x + "' y='" + y + "' width='40' height='30' rx='6' fill='" + colour + "'/>";
        break;
      case 1:
        svg += "<circle cx='" + x + "' cy='" + y + "' r='18' fill='" + colour + "' stroke='black' stroke-width='2'/>";
        break;
      case 2:
        svg += "<path d='M" + x + " " + y + " a20 12 30 1 1 30 10 q10 20 -20 25 z' fill='" + colour + "'/>";
        break;
      default:
        svg += "<path d='M" + x + " " + y + " l60 20 l-20 40' fill='none' stroke='" + colour +
               "' stroke-width='4' stroke-dasharray='6 3' stroke-linejoin='round' stroke-linecap='round'/>";
        break;
    }
    // Shapes 0 to 9 share a group, 10 to 19 the next; the loop count must stay a multiple of ten
    // or the last group is left open.
    if (i % 10 == 9) svg += "</g>";
  }
  return svg + "</svg>";
}

void BM_RenderExpandedSvg(benchmark::State& state) {
  // Declared before the renderer, which is given its address, so it is destroyed after it.
  mrend::test::ExpandedDocument source(kWidth, kHeight);
  if (!source.load(page(state.range(0) != 0))) state.SkipWithError("the page does not parse");
  mrend::Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  renderer.setBackgroundColor(css::RGBColor::make(1, 1, 1, uft::Value()));
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 3);
  const mrend::RenderRequest request = mrend::test::viewRequest(1, 3, kWidth, kHeight, pixels.data());  // "RGB"
  for (auto _ : state) {
    renderer.renderTo(request);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_RenderExpandedSvg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void rsvg(benchmark::State& state, const std::string& svg) {
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) {
    state.SkipWithError("rsvg-convert missing");
    return;
  }
  const std::string file = "/tmp/arearender-bench-" + std::to_string(getpid()) + ".svg";
  FILE* f = std::fopen(file.c_str(), "w");
  std::fputs(svg.c_str(), f);
  std::fclose(f);
  const std::string command = "rsvg-convert " + file + " > /dev/null";
  // The work happens in a child process, so the real time is the figure to read; this process's
  // CPU time leaves it out.
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  std::remove(file.c_str());
}

void BM_RsvgConvert(benchmark::State& state) { rsvg(state, page(state.range(0) != 0)); }
BENCHMARK(BM_RsvgConvert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Still includes writing out a blank image of the full page size, not only process start-up.
void BM_RsvgConvertEmptyPage(benchmark::State& state) {
  rsvg(state, "<svg xmlns='http://www.w3.org/2000/svg' width='600' height='800'/>");
}
BENCHMARK(BM_RsvgConvertEmptyPage)->Unit(benchmark::kMillisecond);

}  // namespace
