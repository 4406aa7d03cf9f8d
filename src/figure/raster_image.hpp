#pragma once
// A raster picture held in memory: 32-bit premultiplied ARGB pixels in native byte order
// (the layout of cairo image surfaces and of QImage::Format_ARGB32_Premultiplied).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvalis::figure {

struct RasterImage {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    std::vector<std::uint8_t> data;

    // The pixel at column x, row y (from the top) as 0xAARRGGBB, premultiplied.
    std::uint32_t pixel(int x, int y) const;
    bool empty() const { return width == 0 || height == 0; }
};

// Reads a PNG file. Throws orvalis::Error naming the file when it is missing or not a PNG.
RasterImage read_png_image(const std::string& path);

// Decodes PNG bytes held in memory; nullopt when they are not a readable PNG.
std::optional<RasterImage> decode_png(const unsigned char* data, std::size_t size);

}  // namespace orvalis::figure
