#pragma once
// Numbers of four decimals (projections, densities of states), held as whole numbers of
// ten-thousandths ("codes") written short. A group of n codes takes ceil(n / 8) bytes with a bit
// per code that is not 0 (bit c % 8 of byte c / 8), then each of those codes in turn:
//   0x01..0x7F     the code itself (1 to 127)
//   0x00           -0.0 ("-0.0000"), the code T's lowest value stands for
//   0x80..0xFD, b  two bytes: ((first - 0x80) << 8 | b) - 8192, codes -8192 to 24063
//   0xFE, 4 bytes  any code, little-endian
// VASP's projections are mostly 0 or below 0.0128, and never far above 1: most take a byte or
// less. The vasprun.xml reader packs each line of numbers where it is read, on every thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvalis::packed {

constexpr std::int32_t two_byte_low = -8192, two_byte_high = 24063;
constexpr std::uint8_t any_code = 0xFE;

constexpr std::size_t bitmap_bytes(std::size_t n) { return (n + 7) / 8; }
// The most bytes a group of n codes takes.
constexpr std::size_t largest(std::size_t n) { return bitmap_bytes(n) + 5 * n; }

// Writes the group of `n` codes at `out` (room for largest(n) bytes; -0.0 is T's lowest value);
// returns the end of what was written. The common codes (0, one or two bytes) are written
// without a branch on their value, which would be mispredicted about every other number.
// Writes one code that is not 0 (-0.0 is T's lowest value) at `out`; returns the end.
template <class T>
std::uint8_t* put_code(T code, std::uint8_t* out) {
    const std::int32_t v = code;
    if (code == std::numeric_limits<T>::min()) {
        *out++ = 0;
    } else if (v > 0 && v < 0x80) {
        *out++ = static_cast<std::uint8_t>(v);
    } else if (v >= two_byte_low && v <= two_byte_high) {
        const auto u = static_cast<std::uint32_t>(v - two_byte_low);
        *out++ = static_cast<std::uint8_t>(0x80 + (u >> 8));
        *out++ = static_cast<std::uint8_t>(u & 0xFF);
    } else {
        const auto u = static_cast<std::uint32_t>(v);
        *out++ = any_code;
        for (int b = 0; b < 4; ++b) *out++ = static_cast<std::uint8_t>(u >> (8 * b));
    }
    return out;
}

// Writes the group of `n` codes at `out` (room for largest(n) bytes; -0.0 is T's lowest value);
// returns the end of what was written. The common codes (0, one or two bytes) are written
// without a branch on their value, which would be mispredicted about every other number.
template <class T>
std::uint8_t* pack(const T* codes, std::size_t n, std::uint8_t* out) {
    std::uint8_t* bits = out;
    out += bitmap_bytes(n);
    for (std::size_t first = 0; first < n; first += 8) {
        const std::size_t last = std::min(n, first + 8);
        unsigned set = 0;
        for (std::size_t c = first; c < last; ++c) {
            const std::int32_t v = codes[c];
            const bool nonzero = v != 0;
            set |= static_cast<unsigned>(nonzero) << (c - first);
            if (v < two_byte_low || v > two_byte_high) [[unlikely]] {
                out = put_code(codes[c], out);
                continue;
            }
            // Both bytes stored at once (little-endian); the first alone for a one-byte code.
            const bool one = v > 0 && v < 0x80;
            const auto u = static_cast<std::uint32_t>(v - two_byte_low);
            const auto both = static_cast<std::uint16_t>(
                one ? static_cast<std::uint32_t>(v) : (0x80 + (u >> 8)) | ((u & 0xFF) << 8));
            out[0] = static_cast<std::uint8_t>(both);
            out[1] = static_cast<std::uint8_t>(both >> 8);
            out += nonzero ? (one ? 1 : 2) : 0;
        }
        bits[first / 8] = static_cast<std::uint8_t>(set);
    }
    return out;
}

// pack() of int16 codes (-0.0 is INT16_MIN) as the vasprun.xml reader has them, eight at a time
// where SSE2 is at hand: `codes` may be read up to 7 codes past its end.
inline std::uint8_t* pack_short(const std::int16_t* codes, std::size_t n, std::uint8_t* out) {
#if defined(__SSE2__)
    std::uint8_t* bits = out;
    out += bitmap_bytes(n);
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t first = 0; first < n; first += 8) {
        const std::size_t count = std::min<std::size_t>(8, n - first);
        const unsigned lanes = (1u << count) - 1;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + first));
        const unsigned nonzero = ~static_cast<unsigned>(_mm_movemask_epi8(
                                     _mm_packs_epi16(_mm_cmpeq_epi16(v, zero), zero))) &
                                 lanes;
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi16(v, _mm_set1_epi16(two_byte_low)),
                                             _mm_cmpgt_epi16(v, _mm_set1_epi16(two_byte_high)));
        bits[first / 8] = static_cast<std::uint8_t>(nonzero);
        if (static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(outside, zero))) & lanes)
            [[unlikely]] {
            // -0.0 or a code of five bytes: this group one code at a time.
            for (std::size_t c = first; c < first + count; ++c)
                if (codes[c] != 0) out = put_code(codes[c], out);
            continue;
        }
        // Each code's bytes (both, little-endian) and length, for all eight at once.
        const __m128i one =
            _mm_and_si128(_mm_cmpgt_epi16(v, zero), _mm_cmplt_epi16(v, _mm_set1_epi16(0x80)));
        const __m128i u = _mm_sub_epi16(v, _mm_set1_epi16(two_byte_low));
        const __m128i two = _mm_or_si128(_mm_add_epi16(_mm_srli_epi16(u, 8), _mm_set1_epi16(0x80)),
                                         _mm_slli_epi16(u, 8));
        const __m128i both = _mm_or_si128(_mm_and_si128(one, v), _mm_andnot_si128(one, two));
        // Length: 0 for 0, 1 for a one-byte code, else 2.
        const __m128i is_zero = _mm_cmpeq_epi16(v, zero);
        const __m128i length = _mm_andnot_si128(
            is_zero, _mm_sub_epi16(_mm_set1_epi16(2), _mm_and_si128(one, _mm_set1_epi16(1))));
        alignas(16) std::uint16_t b[8], l[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(b), both);
        _mm_store_si128(reinterpret_cast<__m128i*>(l), length);
        for (std::size_t c = 0; c < count; ++c) {
            out[0] = static_cast<std::uint8_t>(b[c]);
            out[1] = static_cast<std::uint8_t>(b[c] >> 8);
            out += l[c];
        }
    }
    return out;
#else
    return pack(codes, n, out);
#endif
}

// Reads the group of `n` codes at `p` (not beyond `end`), calling put(c, code) for each code that
// is not 0 (-0.0 as INT32_MIN); returns the end of the group, or nullptr when it does not read
// within the bytes.
template <class Put>
const std::uint8_t* unpack(const std::uint8_t* p, const std::uint8_t* end, std::size_t n, Put put) {
    const std::size_t nb = bitmap_bytes(n);
    if (static_cast<std::size_t>(end - p) < nb) return nullptr;
    const std::uint8_t* bits = p;
    p += nb;
    for (std::size_t byte = 0; byte < nb; ++byte) {
        unsigned set = bits[byte];
        while (set != 0) {
            const std::size_t c = byte * 8 + static_cast<std::size_t>(__builtin_ctz(set));
            set &= set - 1;
            if (c >= n || p == end) return nullptr;
            const std::uint8_t b = *p++;
            std::int32_t v;
            if (b < 0x80) {
                v = b == 0 ? std::numeric_limits<std::int32_t>::min() : b;
            } else if (b < any_code) {
                if (p == end) return nullptr;
                v = static_cast<std::int32_t>(((b - 0x80u) << 8) | *p++) + two_byte_low;
            } else if (b == any_code) {
                if (end - p < 4) return nullptr;
                std::uint32_t u = 0;
                for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(*p++) << (8 * k);
                v = static_cast<std::int32_t>(u);
            } else {
                return nullptr;
            }
            put(c, v);
        }
    }
    return p;
}

// True when the packed group of `n` codes of `length` bytes holds a code that is not 0.
constexpr bool any_nonzero(std::size_t n, std::size_t length) { return length > bitmap_bytes(n); }

}  // namespace orvalis::packed
