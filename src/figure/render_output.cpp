// The outputs of a drawn figure: the screen image, drawn in strips on the drawing threads; PNG
// files drawn and encoded strip by strip; PDF, EPS and SVG through cairo's vector surfaces. All
// of them draw with draw_figure on the one cairo renderer.
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/atomic_file.hpp"
#include "common/error.hpp"
#include "figure/cairo_renderer.hpp"
#include "figure/drawing_threads.hpp"
#include "figure/figure_formats.hpp"
#include "figure/png_encoder.hpp"
#include "figure/render.hpp"

namespace orvalis::figure {

namespace {

// cairo stream writer into a string.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Draws the figure, `width` x `height` device units, on `surface`; a raster surface may hold
// only the rows from `first_row` on (a strip of a larger picture).
void draw_on(cairo_surface_t* surface, const Figure& fig, double width, double height, double upp,
             bool raster, int first_row = 0) {
    cairo_t* cr = cairo_create(surface);
    // A whole number of pixels: every shape falls on the strip's pixels as on the whole picture's.
    if (first_row != 0) cairo_translate(cr, 0, -first_row);
    {
        CairoRenderer r(cr, width, height, upp, raster);
        draw_figure(fig, r);
    }
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    if (st != CAIRO_STATUS_SUCCESS)
        throw Error(std::string("drawing the figure failed: ") + cairo_status_to_string(st));
}

enum class VectorKind { pdf, eps, svg };

std::string vector_bytes(const Figure& fig, VectorKind kind) {
    std::string out;
    double w = fig.width_in() * 72.0, h = fig.height_in() * 72.0;
    cairo_surface_t* s = nullptr;
    switch (kind) {
        case VectorKind::pdf:
            s = cairo_pdf_surface_create_for_stream(append_to_string, &out, w, h);
            cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "Orvalis");
            break;
        case VectorKind::eps:
            s = cairo_ps_surface_create_for_stream(append_to_string, &out, w, h);
            cairo_ps_surface_set_eps(s, 1);
            cairo_ps_surface_dsc_comment(s, "%%Creator: Orvalis");
            break;
        case VectorKind::svg:
            s = cairo_svg_surface_create_for_stream(append_to_string, &out, w, h);
            cairo_svg_surface_set_document_unit(s, CAIRO_SVG_UNIT_PT);
            break;
    }
    try {
        draw_on(s, fig, w, h, 1.0, false);
    } catch (...) {
        cairo_surface_destroy(s);
        throw;
    }
    cairo_surface_finish(s);
    cairo_status_t st = cairo_surface_status(s);
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS)
        throw Error(std::string("writing the figure failed: ") + cairo_status_to_string(st));
    return out;
}

// The pixel size of the figure at `dpi`; orvalis::Error where cairo cannot make such an image.
std::pair<int, int> raster_size(const Figure& fig, double dpi) {
    double wf = std::round(fig.width_in() * dpi), hf = std::round(fig.height_in() * dpi);
    if (!(wf >= 1 && hf >= 1 && wf <= max_image_side && hf <= max_image_side))
        throw Error("a figure of " + std::to_string(wf) + " x " + std::to_string(hf) +
                    " pixels cannot be drawn");
    return {static_cast<int>(wf), static_cast<int>(hf)};
}

// Draws the rows first_row ... first_row + rows - 1 of the figure drawn at `dpi` (width x
// height pixels in all) into `pixels`, `stride` bytes per row, which hold zeros.
void draw_rows(const Figure& fig, double dpi, int width, int height, int first_row, int rows,
               unsigned char* pixels, int stride) {
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, rows, stride);
    try {
        draw_on(s, fig, width, height, dpi / 72.0, true, first_row);
    } catch (...) {
        cairo_surface_destroy(s);
        throw;
    }
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
}

// Below this many pixels a picture is drawn on one thread: sharing it out costs more than it
// saves.
constexpr double min_shared_pixels = 100000;

// Draws the figure into a new image of inches x dpi pixels; a large one in as many strips as
// there are drawing threads, drawn side by side into the one image.
RasterImage draw_raster(const Figure& fig, double dpi) {
    if (dpi <= 0) dpi = fig.dpi();
    // Plain names, not a structured binding: the lambdas below capture them.
    const std::pair<int, int> extent = raster_size(fig, dpi);
    const int width = extent.first, height = extent.second;
    RasterImage img;
    img.width = width;
    img.height = height;
    img.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, img.width);
    img.data.resize(static_cast<std::size_t>(img.stride) * img.height);
    const double pixels = double(width) * height;
    const int strips = pixels < min_shared_pixels
                           ? 1
                           : static_cast<int>(std::min<std::size_t>(drawing_threads(), height));
    const int rows_per_strip = (height + strips - 1) / strips;
    run_drawing_jobs(static_cast<std::size_t>(strips), [&](std::size_t i, std::size_t) {
        const int first = static_cast<int>(i) * rows_per_strip;
        const int rows = std::min(rows_per_strip, height - first);
        if (rows <= 0) return;
        draw_rows(fig, dpi, width, height, first, rows,
                  img.data.data() + static_cast<std::size_t>(first) * img.stride, img.stride);
    });
    return img;
}

// A PNG of the figure at `dpi`, drawn and encoded strip by strip on the drawing threads: each
// strip's pixels live only while it is encoded, so a figure of tens of thousands of pixels
// a side needs no more memory than a few strips. `alpha`: RGBA rather than RGB.
struct EncodedPng {
    std::string bytes;
    bool opaque = true;
};
EncodedPng encode_png(const Figure& fig, double dpi, bool alpha, const OutputProgress* progress) {
    const std::pair<int, int> extent = raster_size(fig, dpi);
    const int width = extent.first, height = extent.second;
    const PngShape shape{width, height, alpha, dpi};
    // About a million pixels a strip, and no more than 64 strips: each strip draws the whole
    // figure clipped to its rows, so the strips of a very large picture are made taller.
    const int rows_per_strip = std::max({1, (1 << 20) / width, (height + 63) / 64});
    const int strips = (height + rows_per_strip - 1) / rows_per_strip;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    std::vector<PngStrip> encoded(static_cast<std::size_t>(strips));
    // One strip buffer per thread, kept from strip to strip.
    std::vector<std::vector<unsigned char>> buffers(drawing_threads());
    std::atomic<std::size_t> strips_done{0};
    run_drawing_jobs(encoded.size(), [&](std::size_t i, std::size_t thread) {
        if (progress && progress->cancelled && progress->cancelled()) throw OutputCancelled();
        std::vector<unsigned char>& buffer = buffers[thread];
        const int first = static_cast<int>(i) * rows_per_strip;
        const int rows = std::min(rows_per_strip, height - first);
        // The row above the strip too: the row filters look at it.
        const int above = first > 0 ? 1 : 0;
        // Cleared for each strip: the buffer still holds the strip before.
        buffer.assign(static_cast<std::size_t>(stride) * (rows + above), 0);
        draw_rows(fig, dpi, width, height, first - above, rows + above, buffer.data(), stride);
        encoded[i] =
            png_strip(shape, buffer.data() + static_cast<std::size_t>(above) * stride, stride, rows,
                      above ? buffer.data() : nullptr, i + 1 == encoded.size());
        const std::size_t done = strips_done.fetch_add(1) + 1;
        if (progress && progress->advanced) progress->advanced(done, encoded.size());
    });
    EncodedPng out;
    std::size_t size = 0;
    for (const PngStrip& s : encoded) size += s.chunk.size();
    out.bytes = png_head(shape);
    out.bytes.reserve(out.bytes.size() + size + 64);
    std::uint32_t adler = 1;
    for (const PngStrip& s : encoded) {
        out.bytes += s.chunk;
        adler = png_combine_adler(adler, s.adler, s.raw_length);
        out.opaque = out.opaque && s.opaque;
    }
    out.bytes += png_tail(adler);
    return out;
}

std::string lower_extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return ext;
}

}  // namespace

RasterImage render_image(const Figure& fig, double dpi) { return draw_raster(fig, dpi); }

std::string png_bytes(const Figure& fig, double dpi, const OutputProgress* progress) {
    if (dpi <= 0) dpi = fig.dpi();
    // RGB where every pixel is opaque, RGBA otherwise, as cairo's own PNG writer decides: the
    // figure's background tells which it will be, and the strips' pixels confirm it.
    const bool alpha = !(fig.background.a >= 1);
    EncodedPng png = encode_png(fig, dpi, alpha, progress);
    if (png.opaque == alpha) png = encode_png(fig, dpi, !png.opaque, progress);
    return std::move(png.bytes);
}

std::string pdf_bytes(const Figure& fig) { return vector_bytes(fig, VectorKind::pdf); }
std::string eps_bytes(const Figure& fig) { return vector_bytes(fig, VectorKind::eps); }
std::string svg_bytes(const Figure& fig) { return vector_bytes(fig, VectorKind::svg); }

namespace {

void stop_if_cancelled(const OutputProgress* progress) {
    if (progress && progress->cancelled && progress->cancelled()) throw OutputCancelled();
}

}  // namespace

void save_png(const Figure& fig, const std::string& path, double dpi,
              const OutputProgress* progress) {
    const std::string bytes = png_bytes(fig, dpi, progress);
    stop_if_cancelled(progress);
    write_file_atomically(path, bytes);
}
void save_pdf(const Figure& fig, const std::string& path) {
    write_file_atomically(path, pdf_bytes(fig));
}
void save_eps(const Figure& fig, const std::string& path) {
    write_file_atomically(path, eps_bytes(fig));
}
void save_svg(const Figure& fig, const std::string& path) {
    write_file_atomically(path, svg_bytes(fig));
}

void save_figure(const Figure& fig, const std::string& path, double dpi,
                 const OutputProgress* progress) {
    const FigureFormat* format = figure_format_of(path);
    if (!format)
        throw Error(path, 0,
                    "unknown figure format '" + lower_extension(path) + "' (use " +
                        figure_extensions_text() + ")");
    if (!format->vector_bytes) return save_png(fig, path, dpi, progress);
    // A vector file is drawn in one go: the question comes before and after it.
    stop_if_cancelled(progress);
    const std::string bytes = format->vector_bytes(fig);
    stop_if_cancelled(progress);
    write_file_atomically(path, bytes);
    if (progress && progress->advanced) progress->advanced(1, 1);
}

}  // namespace orvalis::figure
