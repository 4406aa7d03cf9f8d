#pragma once
// The bytes of an input file in order, read plainly or, for a name ending in ".gz", inflated by
// zlib as they are read: VASP runs are often stored gzipped (vasprun.xml.gz, PROCAR.gz), and a
// file of gigabytes is never held whole, compressed or not.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace orvalis {

// Whether `path` names a gzip file by its name ("vasprun.xml.gz").
bool has_gz_suffix(std::string_view path);

class InputStream {
  public:
    // Opens `path`; a name ending in ".gz" is inflated (one gzip member or several in a row,
    // as `cat a.gz b.gz` makes). Throws orvalis::Error(path, 0, "cannot be read: ...").
    explicit InputStream(std::string path);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Up to `n` bytes of the (inflated) text into `buf`; fewer only at the end, 0 after it.
    // Throws orvalis::Error(path, 0, reason) when the disk fails or the compressed data is
    // damaged, is not gzip data, or ends before its end mark (a cut file); every byte before
    // the fault has been handed out by then.
    std::size_t read(char* buf, std::size_t n);

    const std::string& path() const { return path_; }
    bool compressed() const { return gz_ != nullptr; }
    // Bytes of the file on disk (compressed for a .gz), 0 when it is not a regular file.
    std::uint64_t size_on_disk() const { return size_; }

  private:
    void read_plain(char* buf, std::size_t n, std::size_t& got);
    void inflate_into(char* buf, std::size_t n, std::size_t& got);
    bool fill_input();  // false at the end of the file
    [[noreturn]] void fail_read(int err) const;

    struct Gz;
    std::string path_;
    std::exception_ptr pending_error_;  // the fault met, thrown by every later read
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::unique_ptr<Gz> gz_;
};

// Reads all of `in` in blocks of `block` bytes, calling `sink(data, size)` for each: the
// benchmarks' measure of the input layer alone.
template <class Sink>
std::uint64_t drain(InputStream& in, char* buf, std::size_t block, Sink sink) {
    std::uint64_t total = 0;
    for (std::size_t n; (n = in.read(buf, block)) > 0; total += n) sink(buf, n);
    return total;
}

}  // namespace orvalis
