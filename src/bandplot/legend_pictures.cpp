/*
 * Supplies the colour legend pictures through a chain of fallbacks: a file on disk, then the bytes
 * built into the program, then an image computed here. Disk files are tried at each call, so a
 * replaced picture is picked up by the next one, while the built-in result is cached for the whole
 * run. Both entry points check the name first, and the helpers rely on that.
 */
#include "bandplot/legend_pictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "bandplot/embedded_pictures.hpp"
#include "common/error.hpp"
#include "common/paths.hpp"

namespace orvalis {

using figure::RasterImage;

namespace {

constexpr std::array<std::string_view, 4> legend_names{"rgb_triangle.png", "rg_line.png",
                                                       "rb_line.png", "gb_line.png"};

bool is_legend_name(const std::string& name) {
    return std::find(legend_names.begin(), legend_names.end(), name) != legend_names.end();
}

// Packs alpha into the top byte and multiplies the colours by it: r = 1 at a = 0.5 stores 128 for
// both, as 127.5 rounds up.
std::uint32_t argb(double r, double g, double b, double a) {
    auto ch = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return (ch(a) << 24) | (ch(r * a) << 16) | (ch(g * a) << 8) | ch(b * a);
}

void put(RasterImage& img, int x, int y, std::uint32_t v) {
    std::memcpy(img.data.data() + static_cast<std::size_t>(y) * img.stride + 4 * x, &v, 4);
}

RasterImage blank(int w, int h) {
    RasterImage img;
    img.width = w;
    img.height = h;
    img.stride = 4 * w;
    img.data.assign(static_cast<std::size_t>(img.stride) * h, 0);
    return img;
}

// Drawn here when even the built-in bytes are absent (a build without resources/): the same
// geometry as the shipped pictures. Weights are normalised to Euclidean norm 1, as the bands'.
RasterImage drawn_triangle() {
    const int w = 800, h = 700;
    const double tx = 400, ty = 6, lx = 6, ly = h - 7, rx = w - 7, ry = h - 7;
    RasterImage img = blank(w, h);
    // Twice the triangle's signed area; dividing by it makes each weight 1 at its own corner and 0
    // on the opposite side.
    double det = (ry - ly) * (tx - lx) + (lx - rx) * (ty - ly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double a = ((ry - ly) * (px - lx) + (lx - rx) * (py - ly)) / det;  // top, red
            double b = ((ly - ty) * (px - lx) + (tx - lx) * (py - ly)) / det;  // right, green
            double c = 1 - a - b;                                              // left, blue
            // A negative weight puts the pixel centre outside the triangle, so the pixel stays
            // transparent as blank() left it.
            if (std::min({a, b, c}) < 0) continue;
            // The weights sum to 1, so n cannot be zero. At the centroid each is 1/3 and becomes
            // 0.577, stored as 147.
            double n = std::sqrt(a * a + b * b + c * c);
            put(img, x, y, argb(a / n, b / n, c / n, 1));
        }
    return img;
}

RasterImage drawn_bar(int first, int second) {
    const int w = 501, h = 241;
    RasterImage img = blank(w, h);
    for (int x = 0; x < w; ++x) {
        // A quarter turn across the width keeps the norm at 1. The left column is purely the first
        // channel, the right one the second, and x = 250 has 0.707 of both, stored as 180.
        double theta = x / double(w - 1) * M_PI / 2;
        double rgb[3] = {0, 0, 0};
        rgb[first] = std::cos(theta);
        rgb[second] = std::sin(theta);
        std::uint32_t v = argb(rgb[0], rgb[1], rgb[2], 1);
        for (int y = 0; y < h; ++y) put(img, x, y, v);
    }
    return img;
}

// An entry that fails to decode falls through to the drawn images. The last return takes any
// remaining name, hence the check in the callers.
RasterImage built_in(const std::string& name) {
    for (const auto& p : embedded_pictures())
        if (p.name == name)
            if (auto img = figure::decode_png(p.data, p.size)) return std::move(*img);
    if (name == "rgb_triangle.png") return drawn_triangle();
    if (name == "rg_line.png") return drawn_bar(0, 1);
    if (name == "rb_line.png") return drawn_bar(0, 2);
    return drawn_bar(1, 2);
}

}  // namespace

std::shared_ptr<const RasterImage> built_in_legend_picture(const std::string& name) {
    if (!is_legend_name(name)) throw Error(name, 0, "not a legend picture of the program");
    // Decoded once per run; the built-in bytes do not change.
    static std::mutex m;
    static std::map<std::string, std::shared_ptr<const RasterImage>> cache;
    // Held through decoding, so simultaneous first requests do the work once. If decoding throws,
    // the slot stays null and the next call tries again.
    std::lock_guard<std::mutex> lock(m);
    auto& slot = cache[name];
    if (!slot) slot = std::make_shared<const RasterImage>(built_in(name));
    return slot;
}

std::shared_ptr<const RasterImage> legend_picture(const std::string& name) {
    if (!is_legend_name(name)) throw Error(name, 0, "not a legend picture of the program");
    // The working directory first, then the installed program's share folder. A picture that
    // exists but cannot be read counts as missing.
    for (const std::string& path : {name, join_path(installed_data_folder(), name)}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        try {
            auto img = std::make_shared<const RasterImage>(figure::read_png_image(path));
            if (!img->empty()) return img;
        } catch (const Error&) {
        }
    }
    return built_in_legend_picture(name);
}

}  // namespace orvalis
