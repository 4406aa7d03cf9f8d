#include "figure/png_encoder.hpp"

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/error.hpp"

namespace orvalis::figure {

namespace {

// zlib's fastest matching (levels 1 to 3): on a figure it takes half the time of the default
// level, for files about a third larger (a 300 dpi figure: 0.56 instead of 0.45 MB).
constexpr int compression_level = 3;

void put_be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::string& out, const char* type, const std::string& data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t type_at = out.size();
    out.append(type, 4);
    out += data;
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data() + type_at), 4);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
    put_be32(out, static_cast<std::uint32_t>(crc));
}

std::uint32_t pixel_at(const unsigned char* row, int x) {
    std::uint32_t p;
    std::memcpy(&p, row + 4 * static_cast<std::size_t>(x), 4);
    return p;
}

// One row of premultiplied ARGB as PNG bytes, as cairo writes them: opaque pixels as they
// are, others with their colour divided by alpha, rounded to nearest; alpha 0 as all zero.
void to_png_bytes(const unsigned char* row, int width, bool alpha, unsigned char* out) {
    if (!alpha) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = pixel_at(row, x);
            out[0] = static_cast<unsigned char>(p >> 16);
            out[1] = static_cast<unsigned char>(p >> 8);
            out[2] = static_cast<unsigned char>(p);
            out += 3;
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        std::uint32_t p = pixel_at(row, x);
        std::uint32_t a = p >> 24;
        if (a == 0) {
            out[0] = out[1] = out[2] = out[3] = 0;
        } else {
            out[0] = static_cast<unsigned char>((((p >> 16) & 0xFF) * 255 + a / 2) / a);
            out[1] = static_cast<unsigned char>((((p >> 8) & 0xFF) * 255 + a / 2) / a);
            out[2] = static_cast<unsigned char>(((p & 0xFF) * 255 + a / 2) / a);
            out[3] = static_cast<unsigned char>(a);
        }
        out += 4;
    }
}

// Sum of the bytes read as signed numbers, by magnitude: how far a filtered row is from all
// zeros.
unsigned magnitude(const unsigned char* __restrict o, std::size_t n) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int v = static_cast<signed char>(o[i]);
        sum += static_cast<unsigned>(v < 0 ? -v : v);
    }
    return sum;
}

// A row filtered for compression: as it is (None), as differences to the pixel on the left
// (Sub) or to the pixel above (Up), whichever is nearest to all zeros (the choice common PNG
// writers make). A figure is flat colour and lines, where these three do as well as the
// Average and Paeth filters to within a few per cent, at a fraction of the cost. The first
// byte of a filtered row is its filter type.
class RowFilter {
  public:
    RowFilter(std::size_t row_bytes, std::size_t bpp) : n_(row_bytes), bpp_(bpp) {
        for (int type = 0; type < 3; ++type) {
            rows_[type].resize(n_ + 1);
            rows_[type][0] = static_cast<unsigned char>(type);
        }
    }
    const std::vector<unsigned char>& filter(const unsigned char* __restrict cur,
                                             const unsigned char* __restrict up) {
        const std::size_t n = n_, b = std::min(bpp_, n_);
        unsigned char* __restrict none = rows_[0].data() + 1;
        unsigned char* __restrict sub = rows_[1].data() + 1;
        unsigned char* __restrict upf = rows_[2].data() + 1;
        std::memcpy(none, cur, n);
        std::memcpy(sub, cur, b);  // the first pixel has nothing on its left
        for (std::size_t i = b; i < n; ++i)
            sub[i] = static_cast<unsigned char>(cur[i] - cur[i - b]);
        for (std::size_t i = 0; i < n; ++i) upf[i] = static_cast<unsigned char>(cur[i] - up[i]);
        const unsigned sums[3] = {magnitude(none, n), magnitude(sub, n), magnitude(upf, n)};
        std::size_t best = 0;
        for (std::size_t type = 1; type < 3; ++type)
            if (sums[type] < sums[best]) best = type;
        return rows_[best];
    }

  private:
    std::size_t n_, bpp_;
    std::vector<unsigned char> rows_[3];
};

}  // namespace

std::string png_head(const PngShape& shape) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put_be32(ihdr, static_cast<std::uint32_t>(shape.width));
    put_be32(ihdr, static_cast<std::uint32_t>(shape.height));
    ihdr.push_back(8);                                       // bits per sample
    ihdr.push_back(static_cast<char>(shape.alpha ? 6 : 2));  // RGBA or RGB
    ihdr.append(3, '\0');  // deflate, adaptive filters, no interlace
    put_chunk(out, "IHDR", ihdr);
    if (shape.dpi > 0) {
        // The print size, so that viewers and word processors place the figure at its size.
        auto per_metre = static_cast<std::uint32_t>(std::lround(shape.dpi / 0.0254));
        std::string phys;
        put_be32(phys, per_metre);
        put_be32(phys, per_metre);
        phys.push_back(1);  // unit: metre
        put_chunk(out, "pHYs", phys);
    }
    // The zlib header: deflate with a 32 KiB window, the check bits for the fast level.
    put_chunk(out, "IDAT", std::string("\x78\x5e", 2));
    return out;
}

PngStrip png_strip(const PngShape& shape, const unsigned char* pixels, std::size_t stride, int rows,
                   const unsigned char* above, bool last) {
    const int bpp = shape.alpha ? 4 : 3;
    const std::size_t row_bytes = static_cast<std::size_t>(shape.width) * bpp;
    std::vector<unsigned char> up(row_bytes, 0), cur(row_bytes);
    if (above) to_png_bytes(above, shape.width, shape.alpha, up.data());
    RowFilter filter(row_bytes, static_cast<std::size_t>(bpp));

    PngStrip strip;
    strip.opaque = rows_opaque(pixels, stride, shape.width, rows);
    z_stream z{};
    if (deflateInit2(&z, compression_level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error("encoding the PNG failed: the compressor cannot start");
    // The compressed bytes, gathered piece by piece: figures compress to a few per cent, so
    // room for the worst case would mostly be cleared and never used.
    std::string data;
    unsigned char piece[1 << 16];
    auto drain = [&](int flush) {
        do {
            z.next_out = piece;
            z.avail_out = sizeof piece;
            int st = deflate(&z, flush);
            if (st == Z_STREAM_ERROR) return false;
            data.append(reinterpret_cast<const char*>(piece), sizeof piece - z.avail_out);
        } while (z.avail_out == 0 || z.avail_in != 0);
        return true;
    };
    uLong adler = adler32(0L, Z_NULL, 0);
    for (int y = 0; y < rows; ++y) {
        to_png_bytes(pixels + static_cast<std::size_t>(y) * stride, shape.width, shape.alpha,
                     cur.data());
        const std::vector<unsigned char>& f = filter.filter(cur.data(), up.data());
        adler = adler32_z(adler, f.data(), f.size());
        z.next_in = const_cast<Bytef*>(f.data());
        z.avail_in = static_cast<uInt>(f.size());
        const bool final_row = y + 1 == rows;
        if (!drain(final_row ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH)) {
            deflateEnd(&z);
            throw Error("encoding the PNG failed: the compressor stopped");
        }
        std::swap(up, cur);
    }
    if (rows == 0 && last) drain(Z_FINISH);
    deflateEnd(&z);
    strip.adler = static_cast<std::uint32_t>(adler);
    strip.raw_length = (row_bytes + 1) * static_cast<std::size_t>(rows);
    put_chunk(strip.chunk, "IDAT", data);
    return strip;
}

std::uint32_t png_combine_adler(std::uint32_t first, std::uint32_t second,
                                std::size_t second_length) {
    return static_cast<std::uint32_t>(
        adler32_combine(first, second, static_cast<z_off_t>(second_length)));
}

std::string png_tail(std::uint32_t adler) {
    std::string out, check;
    put_be32(check, adler);
    put_chunk(out, "IDAT", check);
    put_chunk(out, "IEND", std::string());
    return out;
}

bool rows_opaque(const unsigned char* pixels, std::size_t stride, int width, int rows) {
    for (int y = 0; y < rows; ++y) {
        const unsigned char* row = pixels + static_cast<std::size_t>(y) * stride;
        std::uint32_t all = 0xFF000000u;
        for (int x = 0; x < width; ++x) all &= pixel_at(row, x);
        if ((all & 0xFF000000u) != 0xFF000000u) return false;
    }
    return true;
}

}  // namespace orvalis::figure
