#pragma once
// Test files of the runs in tests/data, and texts gzipped as VASP users store them.
#include <zlib.h>

#include <string>
#include <string_view>

namespace orvalis::test {

// The path of `file` of the run folder `run` in tests/data.
inline std::string data(const std::string& run, const std::string& file) {
    return std::string(ORVALIS_TEST_DATA) + "/" + run + "/" + file;
}

// `text` as gzip writes it.
inline std::string gzip(std::string_view text) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace orvalis::test
