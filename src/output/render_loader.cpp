// The program's half of the renderer: loads the drawing module on first use and hands it the
// work. Nothing here links cairo, Pango or librsvg.

#include "output/render.hpp"

#include <cstdio>
#include <map>
#include <mutex>

#include "output/render_module.hpp"
#include "util/shared_library.hpp"

namespace output::render {

namespace {

// The module at `file`, loaded once and kept for the life of the process: its rendering thread
// and font maps serve every later call. A failure is not remembered; the next call tries again.
Result<const Module*> load(const std::filesystem::path& file) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, const Module*> loaded;
  std::lock_guard guard(mutex);
  if (const auto found = loaded.find(file); found != loaded.end()) return found->second;

  auto library = util::SharedLibrary::open(file);
  const Module* module = nullptr;
  if (library) {
    if (auto entry = library->function<ModuleEntry>(module_entry)) module = entry();
  }
  if (module == nullptr) {
    const std::string why = library ? "no entry point" : library.error();
    std::fprintf(stderr, "renderer unavailable: %s: %s\n", file.c_str(), why.c_str());
    return util::fail(std::string(unavailable));
  }
  loaded.emplace(file, module);
  return module;
}

}  // namespace

Renderer Renderer::in(const std::filesystem::path& resource_dir) {
  return Renderer{.fonts = Fonts{.regular = resource_dir / "fonts" / "NotoSansJP_400Regular.ttf",
                                 .bold = resource_dir / "fonts" / "NotoSansJP_700Bold.ttf"},
                  .module = resource_dir / "modules" / "render.so"};
}

Result<std::string> to_pdf(const Renderer& renderer, std::string_view svg) {
  auto module = load(renderer.module);
  if (!module) return util::fail(std::move(module.error()));
  return (*module)->to_pdf(renderer.fonts, svg);
}

Result<std::string> to_png(const Renderer& renderer, std::string_view svg, float scale) {
  auto module = load(renderer.module);
  if (!module) return util::fail(std::move(module.error()));
  return (*module)->to_png(renderer.fonts, svg, scale);
}

Result<std::string> pages_to_pdf(const Renderer& renderer, std::span<const std::string> pages) {
  auto module = load(renderer.module);
  if (!module) return util::fail(std::move(module.error()));
  return (*module)->pages_to_pdf(renderer.fonts, pages);
}

}  // namespace output::render
