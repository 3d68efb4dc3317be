// The drawing half of the renderer, built as the module "modules/render.so" (see render.hpp).

#include "output/render_module.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace output::render {

namespace {

// A page of the roster at 96 px per inch, printed on A4 landscape.
constexpr double kPointsPerPixel = 72.0 / 96.0;
constexpr double kA4Width = 842.25;
constexpr double kA4Height = 595.5;
// Filters cannot be drawn as vectors; they are rasterised at one and a half times 96 dpi.
constexpr double kFallbackDpi = 144.0;

// "sans-serif", and with it whatever the page leaves unnamed, is Noto Sans JP.
constexpr const char* kAliases = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>sans-serif</family><prefer><family>Noto Sans JP</family></prefer></alias>
</fontconfig>
)";

struct HandleFree {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

// A parsed document and its size in px.
struct Tree {
  std::unique_ptr<RsvgHandle, HandleFree> handle;
  double width = 0;
  double height = 0;
};

// Turns SVG text into a tree. Only meaningful on a thread whose default font map is ours:
// librsvg lays text out with the calling thread's default PangoCairo font map.
Result<Tree> parse(std::string_view svg) {
  GError* error = nullptr;
  RsvgHandle* raw = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
  if (error != nullptr) g_error_free(error);
  if (raw == nullptr) return util::fail(std::string(parse_failed));
  Tree tree{.handle = std::unique_ptr<RsvgHandle, HandleFree>(raw)};
  rsvg_handle_set_dpi(raw, 96.0);
  gdouble width = 0;
  gdouble height = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(raw, &width, &height) || !(width > 0) || !(height > 0)) {
    return util::fail(std::string(parse_failed));
  }
  tree.width = width;
  tree.height = height;
  return tree;
}

bool draw(const Tree& tree, cairo_t* cr) {
  const RsvgRectangle viewport{0, 0, tree.width, tree.height};
  GError* error = nullptr;
  const bool ok = rsvg_handle_render_document(tree.handle.get(), cr, &viewport, &error) != FALSE;
  if (error != nullptr) g_error_free(error);
  return ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The pixels as a PNG. Cairo's own writer compresses at libpng's default level, which costs
// more than the drawing on a page of this size; a fast level makes a slightly larger file in
// far less time. Cairo keeps premultiplied native-endian ARGB; PNG wants straight RGBA.
bool encode_png(cairo_surface_t* surface, std::string& out) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (data == nullptr) return false;

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
  // libpng reports failure by longjmp; nothing with a destructor is created past this point.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep bytes, png_size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(bytes), length);
      },
      nullptr);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t argb = pixels[x];
      const unsigned alpha = argb >> 24;
      unsigned char* rgba = &row[static_cast<std::size_t>(x) * 4];
      const auto straight = [&](unsigned c) {
        return static_cast<unsigned char>(alpha == 255 ? c : alpha == 0 ? 0 : (c * 255 + alpha / 2) / alpha);
      };
      rgba[0] = straight((argb >> 16) & 0xFF);
      rgba[1] = straight((argb >> 8) & 0xFF);
      rgba[2] = straight(argb & 0xFF);
      rgba[3] = static_cast<unsigned char>(alpha);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The thread every rendering runs on, with a default font map that holds the two shipped fonts
// and nothing else. The window's web view shares the process's fontconfig and the GTK thread
// its own default font map, so the fonts are never set process-wide nor on a caller's thread.
// The thread and its font maps live as long as the process: building a font map costs more
// than a small page, and fontconfig does not give back all it took when a configuration goes.
class RenderThread {
 public:
  static RenderThread& instance() {
    static RenderThread* const thread = new RenderThread();  // never destroyed, never joined
    return *thread;
  }

  // Runs `job` on the rendering thread with the fonts' map as its default and waits for it.
  // False when the fonts cannot be loaded; nothing is kept of a failed attempt.
  bool run(const Fonts& fonts, const std::function<void()>& job) {
    std::promise<bool> done;
    auto finished = done.get_future();
    {
      std::lock_guard guard(mutex_);
      jobs_.push_back([&] {
        PangoFontMap* map = font_map(fonts);
        if (map != nullptr) {
          pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
          job();
        }
        done.set_value(map != nullptr);
      });
    }
    wake_.notify_one();
    return finished.get();
  }

 private:
  RenderThread() : worker_([this] { serve(); }) { worker_.detach(); }

  void serve() {
    for (;;) {
      std::function<void()> next;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !jobs_.empty(); });
        next = std::move(jobs_.front());
        jobs_.pop_front();
      }
      next();
    }
  }

  // Only called on the rendering thread.
  PangoFontMap* font_map(const Fonts& fonts) {
    const auto key = std::pair{fonts.regular.string(), fonts.bold.string()};
    if (const auto found = maps_.find(key); found != maps_.end()) return found->second;
    FcConfig* config = FcConfigCreate();
    if (config == nullptr) return nullptr;
    const bool loaded = FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(fonts.regular.c_str())) &&
                        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(fonts.bold.c_str())) &&
                        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kAliases), FcTrue);
    if (!loaded) {
      FcConfigDestroy(config);
      return nullptr;
    }
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    maps_.emplace(key, map);
    return map;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::map<std::pair<std::string, std::string>, PangoFontMap*> maps_;
  std::thread worker_;  // last: it starts serving at once
};

template <class T, class Work>
Result<T> with_fonts(const Fonts& fonts, Work&& work) {
  std::optional<Result<T>> result;
  if (!RenderThread::instance().run(fonts, [&] { result = work(); })) return util::fail(std::string(parse_failed));
  return std::move(*result);
}

// A document without pages. Cairo always writes at least one page, so this one is written out
// here: a catalog, an empty page tree and the cross-reference table that finds them.
std::string empty_pdf() {
  std::string pdf = "%PDF-1.5\n";
  const std::size_t catalog = pdf.size();
  pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  const std::size_t tree = pdf.size();
  pdf += "2 0 obj\n<< /Type /Pages /Kids [ ] /Count 0 >>\nendobj\n";
  const std::size_t xref = pdf.size();
  const auto entry = [](std::size_t offset) {
    std::string digits = std::to_string(offset);
    return std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  };
  pdf += "xref\n0 3\n0000000000 65535 f \n" + entry(catalog) + entry(tree);
  pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

Result<std::string> to_pdf(const Fonts& fonts, std::string_view svg) {
  return with_fonts<std::string>(fonts, [&]() -> Result<std::string> {
    auto tree = parse(svg);
    if (!tree) return util::fail(std::move(tree.error()));
    std::string bytes;
    {
      Surface surface(cairo_pdf_surface_create_for_stream(append, &bytes, tree->width * kPointsPerPixel,
                                                          tree->height * kPointsPerPixel));
      cairo_surface_set_fallback_resolution(surface.get(), kFallbackDpi, kFallbackDpi);
      Context cr(cairo_create(surface.get()));
      cairo_scale(cr.get(), kPointsPerPixel, kPointsPerPixel);
      if (!draw(*tree, cr.get())) return util::fail(std::string(pdf_failed));
      cr.reset();
      cairo_surface_finish(surface.get());
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return util::fail(std::string(pdf_failed));
    }
    return bytes;
  });
}

Result<std::string> to_png(const Fonts& fonts, std::string_view svg, float scale) {
  return with_fonts<std::string>(fonts, [&]() -> Result<std::string> {
    auto tree = parse(svg);
    if (!tree) return util::fail(std::move(tree.error()));
    // Sizes in single precision, halves away from zero, at least one pixel, saturating.
    const auto side = [&](double length) {
      const float rounded = std::round(scale * static_cast<float>(length));
      if (!(rounded >= 1.0F)) return std::uint32_t{1};
      if (rounded >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
      }
      return static_cast<std::uint32_t>(rounded);
    };
    const std::uint32_t width = side(tree->width);
    const std::uint32_t height = side(tree->height);
    if (width > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
        height > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
      return util::fail(std::string(no_pixels));
    }
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return util::fail(std::string(no_pixels));
    {
      Context cr(cairo_create(surface.get()));
      cairo_scale(cr.get(), scale, scale);
      // A page that cannot be drawn in full still gives what was drawn, as a picture would;
      // only an encoding failure is an error.
      draw(*tree, cr.get());
    }
    std::string bytes;
    if (!encode_png(surface.get(), bytes)) return util::fail(std::string(png_failed));
    return bytes;
  });
}

Result<std::string> pages_to_pdf(const Fonts& fonts, std::span<const std::string> pages) {
  if (pages.empty()) return empty_pdf();
  return with_fonts<std::string>(fonts, [&]() -> Result<std::string> {
    std::string bytes;
    Surface surface(cairo_pdf_surface_create_for_stream(append, &bytes, kA4Width, kA4Height));
    cairo_surface_set_fallback_resolution(surface.get(), kFallbackDpi, kFallbackDpi);
    for (const std::string& page : pages) {
      auto tree = parse(page);
      if (!tree) return util::fail(std::move(tree.error()));
      Context cr(cairo_create(surface.get()));
      // Every page fills the whole sheet, whatever the proportions of its drawing.
      cairo_scale(cr.get(), kA4Width / tree->width, kA4Height / tree->height);
      if (!draw(*tree, cr.get())) return util::fail(std::string(print_pdf_failed));
      cairo_show_page(cr.get());
    }
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return util::fail(std::string(print_pdf_failed));
    return bytes;
  });
}

constexpr Module module{.to_pdf = to_pdf, .to_png = to_png, .pages_to_pdf = pages_to_pdf};

}  // namespace

}  // namespace output::render

extern "C" [[gnu::visibility("default")]] const output::render::Module* nemorika_render_module() {
  return &output::render::module;
}
