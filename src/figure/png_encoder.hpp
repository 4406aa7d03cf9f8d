#pragma once
// PNG files of drawn figures. The pixels come as rows of 32-bit premultiplied ARGB (the layout
// of cairo image surfaces) and leave as 8-bit RGB, or RGBA where some pixel is not opaque,
// with the colours cairo's own PNG writer gives. A picture is encoded in strips of rows, each
// filtered and compressed on its own into an IDAT chunk, so that several threads can encode
// one picture and the picture never has to be held whole.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvalis::figure {

struct PngShape {
    int width = 0;
    int height = 0;
    bool alpha = false;  // RGBA rather than RGB
    double dpi = 0;      // written as the print size (pHYs); none when not above zero
};

// Signature, IHDR, pHYs, and the opening of the compressed stream.
std::string png_head(const PngShape& shape);

// One strip of `rows` rows of `shape.width` pixels, `stride` bytes apart, as an IDAT chunk.
// `above` is the row before the strip (null for the picture's first row): the row filters
// look at it. `last` ends the compressed stream.
struct PngStrip {
    std::string chunk;
    std::uint32_t adler = 1;     // checksum of the strip's filtered bytes
    std::size_t raw_length = 0;  // their number
    bool opaque = true;          // every pixel of the strip has full alpha
};
PngStrip png_strip(const PngShape& shape, const unsigned char* pixels, std::size_t stride, int rows,
                   const unsigned char* above, bool last);

// The checksum of the whole compressed stream (from the strips' in order) and IEND.
std::string png_tail(std::uint32_t adler);
// The checksum of two strips' bytes one after the other.
std::uint32_t png_combine_adler(std::uint32_t first, std::uint32_t second,
                                std::size_t second_length);

// Whether every pixel of the rows has full alpha.
bool rows_opaque(const unsigned char* pixels, std::size_t stride, int width, int rows);

}  // namespace orvalis::figure
