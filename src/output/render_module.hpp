#pragma once

// Between the renderer's two halves: what the drawing module offers the program. Both halves are
// built from one tree by one compiler, so the table speaks C++.

#include <span>
#include <string>
#include <string_view>

#include "output/render.hpp"
#include "util/result.hpp"

namespace output::render {

// The drawing calls, as render.hpp describes them, on the fonts alone.
struct Module {
  Result<std::string> (*to_pdf)(const Fonts& fonts, std::string_view svg);
  Result<std::string> (*to_png)(const Fonts& fonts, std::string_view svg, float scale);
  Result<std::string> (*pages_to_pdf)(const Fonts& fonts, std::span<const std::string> pages);
};

// The module's one entry point, looked up by this name: the table, valid while the process runs.
inline constexpr const char* module_entry = "nemorika_render_module";
using ModuleEntry = const Module* (*)();

}  // namespace output::render
