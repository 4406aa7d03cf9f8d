/*
 * Lets cairo decode a PNG from a path or from memory, repaints the result in one pixel layout and
 * copies it into a RasterImage that owns its bytes. Both readers share from_surface and release
 * their cairo surface themselves. On a failed decode the path reader throws, while the memory
 * reader returns an empty optional.
 */
#include "figure/raster_image.hpp"

#include <cairo.h>

#include <cstring>
#include <filesystem>

#include "common/error.hpp"

namespace orvalis::figure {

// The caller keeps x and y inside the picture, as nothing is checked here. With a stride of 16,
// pixel (2, 1) starts at byte 16 + 8 = 24.
std::uint32_t RasterImage::pixel(int x, int y) const {
    std::uint32_t v;
    std::memcpy(&v, data.data() + static_cast<std::size_t>(y) * stride + 4 * x, 4);
    return v;
}

namespace {

// Copies a cairo surface into the one pixel layout of RasterImage (ARGB32, premultiplied),
// whatever the PNG held (grey, RGB, with or without alpha).
RasterImage from_surface(cairo_surface_t* s) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Pending drawing must reach memory before the bytes are read directly.
    cairo_surface_flush(argb);
    RasterImage img;
    img.width = w;
    img.height = h;
    img.stride = cairo_image_surface_get_stride(argb);
    const unsigned char* p = cairo_image_surface_get_data(argb);
    // Copied before the surface is destroyed, since p points into its memory.
    img.data.assign(p, p + static_cast<std::size_t>(img.stride) * h);
    cairo_surface_destroy(argb);
    return img;
}

struct ByteReader {
    const unsigned char* data;
    std::size_t size;
    std::size_t pos = 0;
};

cairo_status_t read_bytes(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<ByteReader*>(closure);
    // Comparing with what is left avoids overflow in pos + length. With size 10 and pos 8, a
    // request for 4 fails and pos stays 8.
    if (r->size - r->pos < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

RasterImage read_png_image(const std::string& path) {
    if (!std::filesystem::exists(path)) throw Error(path, 0, "picture not found");
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        std::string why = cairo_status_to_string(cairo_surface_status(s));
        cairo_surface_destroy(s);
        throw Error(path, 0, "cannot read PNG picture: " + why);
    }
    RasterImage img = from_surface(s);
    cairo_surface_destroy(s);
    return img;
}

std::optional<RasterImage> decode_png(const unsigned char* data, std::size_t size) {
    ByteReader reader{data, size};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read_bytes, &reader);
    std::optional<RasterImage> img;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) img = from_surface(s);
    cairo_surface_destroy(s);
    return img;
}

}  // namespace orvalis::figure
