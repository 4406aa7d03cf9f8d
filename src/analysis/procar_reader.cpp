#include "analysis/procar_reader.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "analysis/task_pool.hpp"
#include "common/error.hpp"
#include "common/text_file.hpp"

namespace orvalis {

namespace {

// The blanks between the tokens of a line, one table lookup per character.
struct BlankTable {
    bool blank[256] = {};
    constexpr BlankTable() {
        for (unsigned char c : {' ', '\t', '\r', '\f', '\v'}) blank[c] = true;
    }
};
constexpr BlankTable blank_table;

inline bool is_blank(char c) { return blank_table.blank[static_cast<unsigned char>(c)]; }

// Where the bytes of a PROCAR file come from: a text held in memory, or an open file. A regular
// file is read with pread at any offset, so that parts of it can be read at once on several
// threads; anything else (a pipe) only in order, from where it stands.
struct Source {
    std::string_view text;
    bool in_memory = true;
    int fd = -1;
    bool positional = false;
    std::uint64_t size = 0;  // bytes; the largest number when not known
    bool can_split() const { return in_memory || positional; }
};

// Walks the lines of a PROCAR text in order without copying them, from any byte offset on. The
// text is either held whole in memory or read from a file through one buffer of a few hundred
// kilobytes that is refilled as the walk goes on: a PROCAR file may run to gigabytes, and its
// bytes are needed only once. A line returned by next() stays valid until the next call. A
// final line end does not start another line, as when a file is read as a list of lines.
class LineCursor {
  public:
    static constexpr std::size_t chunk = std::size_t{256} << 10;

    // The bytes of `src` from `offset` on, after `lines_before` lines; a file is read through
    // `buffer`, which grows for a line longer than it, `first_read` bytes at first (a look at a
    // few lines), then twice as many each time until the buffer is filled at each read.
    LineCursor(const Source& src, const std::string& file, std::uint64_t offset, long lines_before,
               std::vector<char>& buffer, std::size_t first_read = chunk)
        : src_(&src), file_(&file), buf_(&buffer), index_(lines_before), read_size_(first_read) {
        if (src.in_memory) {
            base_ = src.text.data();
            p_ = base_ + std::min<std::uint64_t>(offset, src.text.size());
            end_ = base_ + src.text.size();
        } else {
            if (buffer.size() < chunk) buffer.resize(chunk);
            base_ = p_ = end_ = buffer.data();
            base_offset_ = read_offset_ = offset;
            eof_ = false;
        }
    }

    // The next line without its line end, or nullopt at the end of the text.
    std::optional<std::string_view> next() {
        std::string_view line;
        if (next_in_buffer(line)) return line;
        if (!more()) return std::nullopt;
        const char* nl = line_end();
        const char* stop = nl ? nl : end_;
        line = std::string_view(p_, static_cast<std::size_t>(stop - p_));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        p_ = nl ? nl + 1 : end_;
        ended_ = nl != nullptr;
        ++index_;
        return line;
    }

    // The next line when it lies whole in the buffer, as almost every line does; false when the
    // buffer must be refilled first or the text ends (next() does both).
    bool next_in_buffer(std::string_view& line) {
        if (p_ == end_) return false;
        const char* nl =
            static_cast<const char*>(std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_)));
        if (!nl) return false;
        const char* stop = nl != p_ && nl[-1] == '\r' ? nl - 1 : nl;
        line = std::string_view(p_, static_cast<std::size_t>(stop - p_));
        p_ = nl + 1;
        ended_ = true;
        ++index_;
        return true;
    }

    // Steps over one line; false at the end of the text.
    bool skip() {
        if (p_ != end_)
            if (const void* nl = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_))) {
                p_ = static_cast<const char*>(nl) + 1;
                ++index_;
                return true;
            }
        if (!more()) return false;
        const char* nl = line_end();
        p_ = nl ? nl + 1 : end_;
        ++index_;
        return true;
    }

    // Whether the line last returned by next() ended with a line end.
    bool line_ended() const { return ended_; }

    // Lines walked over so far, those before the starting offset included.
    long lines_read() const { return index_; }

    // 1-based number of the line that next() returns next.
    long next_line_number() const { return index_ + 1; }

    // Byte offset in the text of the line that next() returns next.
    std::uint64_t offset() const { return base_offset_ + static_cast<std::uint64_t>(p_ - base_); }

    // Bytes not yet walked over.
    std::uint64_t remaining_bytes() const {
        const std::uint64_t at = offset();
        return at <= src_->size ? src_->size - at : 0;
    }

  private:
    bool more() {
        if (p_ == end_ && !eof_) refill();
        return p_ != end_;
    }

    // The line end of the current line, reading on as needed; nullptr when the text ends
    // without one.
    const char* line_end() {
        std::size_t searched = 0;
        for (;;) {
            const std::size_t have = static_cast<std::size_t>(end_ - p_);
            if (have > searched)
                if (const void* nl = std::memchr(p_ + searched, '\n', have - searched))
                    return static_cast<const char*>(nl);
            if (eof_) return nullptr;
            searched = have;
            refill();
        }
    }

    // Moves the unread bytes to the front of the buffer and reads more after them.
    void refill() {
        std::vector<char>& buf = *buf_;
        const std::size_t have = static_cast<std::size_t>(end_ - p_);
        base_offset_ += static_cast<std::uint64_t>(p_ - base_);
        if (have > 0 && p_ != buf.data()) std::memmove(buf.data(), p_, have);
        if (have == buf.size()) buf.resize(buf.size() * 2);  // a line longer than the buffer
        char* base = buf.data();
        std::size_t filled = have;
        const std::size_t limit = std::min(buf.size(), have + std::max<std::size_t>(read_size_, 1));
        read_size_ = std::min(read_size_ * 2, buf.size());
        while (filled < limit) {
            const ssize_t n = src_->positional ? ::pread(src_->fd, base + filled, limit - filled,
                                                         static_cast<off_t>(read_offset_))
                                               : ::read(src_->fd, base + filled, limit - filled);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw Error(*file_, 0, std::string("cannot be read: ") + std::strerror(errno));
            }
            if (n == 0) {
                eof_ = true;
                break;
            }
            filled += static_cast<std::size_t>(n);
            read_offset_ += static_cast<std::uint64_t>(n);
        }
        base_ = p_ = base;
        end_ = base + filled;
    }

    const Source* src_;
    const std::string* file_;
    std::vector<char>* buf_;
    const char* base_ = nullptr;  // the byte at base_offset_
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    std::uint64_t base_offset_ = 0;
    std::uint64_t read_offset_ = 0;  // where the next read of the file starts
    bool eof_ = true;
    long index_ = 0;  // lines consumed so far
    bool ended_ = true;
    std::size_t read_size_;  // bytes of the next read
};

// Up to `max` whitespace-separated tokens of a line; `count` is the true number of tokens.
struct Tokens {
    static constexpr std::size_t max = 48;
    std::string_view tok[max];
    std::size_t count = 0;
    std::string_view operator[](std::size_t i) const { return tok[i]; }
};

void tokenize(std::string_view line, Tokens& t) {
    t.count = 0;
    std::size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && is_blank(line[i])) ++i;
        std::size_t s = i;
        while (i < n && !is_blank(line[i])) ++i;
        if (i > s) {
            if (t.count < Tokens::max) t.tok[t.count] = line.substr(s, i - s);
            ++t.count;
        }
    }
}

// Powers of ten held exactly by a double.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The numbers VASP writes, "-0.123" or "61.57147039": an optional minus sign, digits and at most
// one point. With at most 15 digits the digits form an integer below 2^53, and dividing it by a
// power of ten up to 10^22 (both exact in a double) gives the correctly rounded value, the one
// from_chars gives. False for any other token, which from_chars then reads or refuses.
inline bool read_plain_decimal(const char* b, const char* e, double& out) {
    const bool negative = b != e && *b == '-';
    if (negative) ++b;
    std::uint64_t digits = 0;
    int count = 0;
    const char* p = b;
    while (p != e && static_cast<unsigned>(*p - '0') < 10) {
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    count = static_cast<int>(p - b);
    int decimals = 0;
    if (p != e && *p == '.') {
        const char* f = ++p;
        while (p != e && static_cast<unsigned>(*p - '0') < 10) {
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        decimals = static_cast<int>(p - f);
        count += decimals;
    }
    if (p != e || count == 0 || count > 15) return false;
    double v = static_cast<double>(digits);
    if (decimals > 0) v /= exact_powers_of_ten[decimals];
    out = negative ? -v : v;
    return true;
}

// A finite real that fills the whole token.
inline bool read_real(std::string_view tok, double& out) {
    const char* b = tok.data();
    const char* e = b + tok.size();
    if (read_plain_decimal(b, e, out)) [[likely]]
        return true;
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}
bool read_whole(std::string_view tok, long long& out) {
    const char* b = tok.data();
    const char* e = b + tok.size();
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out, 10);
    return r.ec == std::errc() && r.ptr == e;
}

// The line as it appears in a message: cut short, and "an empty line" for blank ones.
std::string quote(std::string_view line) {
    std::size_t b = 0, e = line.size();
    while (b < e && is_blank(line[b])) ++b;
    while (e > b && is_blank(line[e - 1])) --e;
    if (b == e) return "an empty line";
    std::string_view s = line.substr(b, e - b);
    if (s.size() > 70) return "\"" + std::string(s.substr(0, 67)) + "...\"";
    return "\"" + std::string(s) + "\"";
}

struct Header {
    long long nk = 0, nb = 0, ni = 0;
};

// First run of decimal digits inside a token ("k-points:10000" gives 10000).
bool digits_inside(std::string_view tok, long long& out) {
    std::size_t i = 0;
    while (i < tok.size() && !(tok[i] >= '0' && tok[i] <= '9')) ++i;
    std::size_t s = i;
    while (i < tok.size() && tok[i] >= '0' && tok[i] <= '9') ++i;
    if (i == s) return false;
    return read_whole(tok.substr(s, i - s), out);
}

// The number that follows `label` in the line, directly or after blanks ("bands:  24",
// "bands:10000").
bool number_after(std::string_view line, std::string_view label, long long& out) {
    std::size_t at = line.find(label);
    if (at == std::string_view::npos) return false;
    std::size_t i = at + label.size();
    while (i < line.size() && is_blank(line[i])) ++i;
    std::size_t s = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    if (i == s) return false;
    return read_whole(line.substr(s, i - s), out);
}

std::optional<Header> parse_header(std::string_view line) {
    Tokens t;
    tokenize(line, t);
    Header h;
    // "# of k-points:   60         # of bands:   24         # of ions:    3"
    if (t.count >= 12 && t[3] != "#" && read_whole(t[3], h.nk) && read_whole(t[7], h.nb) &&
        read_whole(t[11], h.ni))
        return h;
    // VASP writes the k-point count in five places: from 10000 on it touches its label,
    // "# of k-points:10000", and the later counts move one token forward.
    if (t.count >= 11 && t[3] == "#" && digits_inside(t[2], h.nk) && read_whole(t[6], h.nb) &&
        read_whole(t[10], h.ni))
        return h;
    // Any other spacing of the three labelled counts.
    if (number_after(line, "k-points:", h.nk) && number_after(line, "bands:", h.nb) &&
        number_after(line, "ions:", h.ni))
        return h;
    return std::nullopt;
}

bool blank_line(std::string_view line) {
    for (char c : line)
        if (!is_blank(c)) return false;
    return true;
}

// What each band holds besides its band line, column header, ion rows and total row, as set
// by the first band of the file.
struct Layout {
    bool noncollinear = false;  // three more blocks (mx, my, mz) of ion rows and total row
    bool phase = false;         // a header line and phase rows after the last total row
    std::size_t phase_header_tokens = 0;  // "ion", the orbital columns and maybe "tot"
    std::size_t rows_per_ion = 0;         // 2: real parts, then imaginary parts; 1: side by side
    std::size_t phase_numbers = 0;        // numbers after the ion number in a phase row
    bool charge = false;                  // a "charge" line after the phase rows
    std::size_t charge_numbers = 0;
};

// A zeroed array of `n` numbers. A record of a large file holds tens of megabytes, and on a
// virtual machine faulting fresh memory in 4 KB at a time costs as much as reading the file:
// the kernel is asked for huge pages and to map the pages in one call before they are first
// written. Either request may be refused; the array is the same.
void zeroed(std::vector<double>& v, std::size_t n) {
    constexpr std::uintptr_t page = 4096, huge = std::uintptr_t{2} << 20;
    v.clear();
    v.reserve(n);
    const std::size_t bytes = n * sizeof(double);
    if (bytes >= 16 * page) {
        const auto b = reinterpret_cast<std::uintptr_t>(v.data());
        const auto e = reinterpret_cast<std::uintptr_t>(v.data() + n);
        const auto huge_b = (b + huge - 1) & ~(huge - 1), huge_e = e & ~(huge - 1);
        if (huge_e > huge_b)
            ::madvise(reinterpret_cast<void*>(huge_b), huge_e - huge_b, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
        const auto page_b = (b + page - 1) & ~(page - 1), page_e = e & ~(page - 1);
        ::madvise(reinterpret_cast<void*>(page_b), page_e - page_b, MADV_POPULATE_WRITE);
#endif
    }
    v.resize(n, 0.0);
}

Array2 zeros(std::size_t a, std::size_t b) {
    Array2 r;
    r.n0 = a;
    r.n1 = b;
    zeroed(r.data, a * b);
    return r;
}

Array3 zeros(std::size_t a, std::size_t b, std::size_t c) {
    Array3 r;
    r.n0 = a;
    r.n1 = b;
    r.n2 = c;
    zeroed(r.data, a * b * c);
    return r;
}

std::string spin_down_kpoint_differs(std::size_t i) {
    return "k-point " + std::to_string(i + 1) +
           " of the spin-down blocks differs from that of spin up (number, coordinates or "
           "weight); both spin directions must have the same k-points";
}

bool same_kpoint(const Energy& a, const Energy& b, std::size_t i) {
    return a.kpts[i] == b.kpts[i] && a.coord[i] == b.coord[i] && a.weight[i] == b.weight[i];
}

// Reads the lines of one cursor by their places in the layout. The reader that walks a file in
// order reads the header and the first k-point block, which fix the counts and the layout; a
// reader of a run of later blocks starts with a copy of what that one found.
class Reader {
  public:
    Reader(LineCursor& cursor, const std::string& file) : cur_(cursor), file_(file) {}

    // A reader of `cursor` that knows what `first` found, reading spin channel `channel`. At
    // the start of a k-point block this is all a reader holds: a layout that kept more from
    // block to block would have to be carried into the runs as well.
    Reader(LineCursor& cursor, const std::string& file, const Reader& first, std::size_t channel)
        : cur_(cursor),
          file_(file),
          nk_(first.nk_),
          nb_(first.nb_),
          ni_(first.ni_),
          no_(first.no_),
          columns_(first.columns_),
          names_(first.names_),
          channel_(channel),
          title_phase_(first.title_phase_),
          layout_known_(first.layout_known_),
          lay_(first.lay_) {}

    // The title, the header and the first k-point block of spin up, into `p`; `first_block` is
    // set to the offset of that block's k-point line.
    void read_head(Procar& p, std::uint64_t& first_block);

    // The arrays of one channel's record; `orbitals` for a spin-down record, whose orbital
    // columns are known from spin up.
    void start_channel(Energy& e, bool orbitals);

    // K-point block `i` of the current channel into `e`. `up` is the spin-up record when `e`
    // is that of spin down, whose k-points must be those of spin up; a reader of a run leaves
    // that to the caller and notes the number of each k-point line in `kpoint_lines`.
    void read_kpoint_block(std::size_t i, Energy& e, const Energy* up,
                           std::vector<long>* kpoint_lines);

    // After the last block of spin up: true after the header of spin down, checked against
    // that of spin up, and the blank line after it; false at the end of the file.
    bool read_down_header();

    // After the last block of spin down: nothing but the end of the file.
    void read_end();

    std::string layout_text() const;
    std::size_t nk() const { return nk_; }
    std::size_t nb() const { return nb_; }
    std::size_t ni() const { return ni_; }
    std::size_t channel() const { return channel_; }
    bool noncollinear() const { return lay_.noncollinear; }
    // Whether the reader is at the start of a line that it has not looked at.
    bool at_line_start() const { return !peeked_; }

  private:
    // The cursor's lines, with one line that can be looked at before it is taken: the first
    // band of a file shows its layout by the line that follows its total row.
    struct Ahead {
        std::string_view text;
        long at = 0;
    };

    std::optional<std::string_view> take() {
        if (peeked_) [[unlikely]] {
            peeked_ = false;
            return ahead_.text;
        }
        return cur_.next();
    }

    const Ahead* peek() {
        if (!peeked_) {
            ahead_.at = cur_.next_line_number();
            auto line = cur_.next();
            if (!line) return nullptr;
            ahead_.text = *line;
            peeked_ = true;
        }
        return &ahead_;
    }

    // 1-based number of the line that take() returns next.
    long next_at() const { return peeked_ ? ahead_.at : cur_.next_line_number(); }

    // Whether the line last taken ended with a line end: a line looked at after it means it
    // did; otherwise the cursor's last line is the one taken.
    bool taken_line_ended() const { return peeked_ || cur_.line_ended(); }

    [[noreturn]] void fail(long line, const std::string& reason) const {
        throw Error(file_, line, reason);
    }

    // The next line, which must be there. This runs for every line: `what` is a C string and
    // the message is built only on failure.
    std::string_view need(const char* what) {
        auto line = take();
        if (!line) [[unlikely]]
            missing(what);
        return *line;
    }

    [[noreturn, gnu::cold, gnu::noinline]] void missing(const char* what) const {
        fail(next_at(),
             std::string("expected ") + what + ", found the end of the file" + counts_note());
    }

    void skip_separator(const char* what) {
        long at = next_at();
        if (peeked_) {
            peeked_ = false;
            return;
        }
        if (!cur_.skip())
            fail(at,
                 std::string("expected ") + what + ", found the end of the file" + counts_note());
    }

    std::string counts_note() const {
        if (nk_ == 0) return "";
        return " (the header announces " + std::to_string(nk_) + " k-points, " +
               std::to_string(nb_) + " bands and " + std::to_string(ni_) + " ions)";
    }

    std::string where(std::size_t band, std::size_t kpt) const {
        return "band " + std::to_string(band + 1) + " of k-point " + std::to_string(kpt + 1) +
               (channel_ == 1 ? " of the spin-down blocks" : "");
    }

    // "the mz block of " for the magnetisation blocks of a non-collinear band.
    static std::string block_name(int block) {
        static const char* names[] = {"", "the mx block of ", "the my block of ",
                                      "the mz block of "};
        return names[block];
    }

    std::string orbital_list() const {
        std::string s;
        for (const auto& n : names_) s += " " + n;
        return s;
    }

    std::string layout_words() const;

    std::optional<Header> find_next_header(long& at, bool down_may_follow);
    void read_band(std::size_t i, std::size_t j, Energy& e);
    void read_kpoint_line(std::size_t i, Energy& e);
    void read_band_line(std::size_t i, std::size_t j, Energy& e);
    void read_column_header(Energy& e);
    void read_ion_rows(std::size_t i, std::size_t j, int block, Energy& e);
    [[noreturn, gnu::cold, gnu::noinline]] void bad_ion_row(std::size_t i, std::size_t j,
                                                            std::size_t k, int block,
                                                            std::string_view line) const;
    void read_total_row(std::size_t i, std::size_t j, int block, Energy& e);
    void recognise_layout(Energy& e);
    void read_phase_header(std::size_t i, std::size_t j);
    void read_phase_row(std::size_t i, std::size_t j, std::size_t k);
    void read_charge_line(std::size_t i, std::size_t j);

    LineCursor& cur_;
    const std::string& file_;
    std::size_t nk_ = 0, nb_ = 0, ni_ = 0, no_ = 0, columns_ = 0;
    std::vector<std::string> names_;  // orbital columns of the first column header
    std::size_t channel_ = 0;         // 0 (spin up, or the only channel), 1 (spin down)
    bool title_phase_ = false;        // the title line says "+ phase"
    bool layout_known_ = false;
    Layout lay_;
    Tokens t_;
    Ahead ahead_;
    bool peeked_ = false;
};

std::string Reader::layout_words() const {
    std::string s = lay_.noncollinear
                        ? "four blocks (total, mx, my, mz) of one row per ion and a total row"
                        : "one row per ion and a total row";
    if (lay_.phase)
        s += ", then a phase header and " + std::to_string(lay_.rows_per_ion) +
             (lay_.rows_per_ion == 1 ? " phase row" : " phase rows") + " per ion";
    if (lay_.charge) s += " and a charge line";
    return s;
}

void Reader::read_kpoint_line(std::size_t i, Energy& e) {
    long at = next_at();
    auto next = take();
    if (!next)
        fail(at, "expected the line of k-point " + std::to_string(i + 1) +
                     (channel_ == 1 ? " of the spin-down blocks" : "") +
                     ", found the end of the file" + counts_note());
    std::string_view line = *next;
    auto bad = [&](const std::string& detail) {
        fail(at, "expected the line of k-point " + std::to_string(i + 1) +
                     (channel_ == 1 ? " of the spin-down blocks" : "") +
                     " (\"k-point N : kx ky kz weight = w\")" + detail + ", found " + quote(line));
    };
    // " k-point    2 :    0.06666667-0.00000000 0.00000000     weight = 0.00888889"
    // The three coordinates are written in fixed-width fields and touch when one is negative,
    // so they are read one after the other instead of being split at blanks.
    std::size_t pos = 0, n = line.size();
    auto next_token = [&]() -> std::string_view {
        while (pos < n && is_blank(line[pos])) ++pos;
        std::size_t s = pos;
        while (pos < n && !is_blank(line[pos])) ++pos;
        return line.substr(s, pos - s);
    };
    if (next_token() != "k-point") bad("");
    long long number = 0;
    if (!read_whole(next_token(), number)) bad("");
    if (next_token() != ":") bad("");
    for (int c = 0; c < 3; ++c) {
        while (pos < n && is_blank(line[pos])) ++pos;
        const char* b = line.data() + pos;
        const char* end = line.data() + n;
        if (b != end && *b == '+') ++b;
        double v = 0;
        auto r = std::from_chars(b, end, v, std::chars_format::general);
        if (r.ec != std::errc() || !std::isfinite(v) ||
            (r.ptr != end && !is_blank(*r.ptr) && *r.ptr != '-' && *r.ptr != '+'))
            bad(" with three coordinates");
        e.coord[i][c] = v;
        pos = static_cast<std::size_t>(r.ptr - line.data());
    }
    if (next_token() != "weight" || next_token() != "=") bad("");
    double w = 0;
    if (!read_real(next_token(), w)) bad(" with a weight");
    if (!next_token().empty()) bad("");
    e.kpts[i] = static_cast<double>(number);
    e.weight[i] = w;
}

void Reader::read_band_line(std::size_t i, std::size_t j, Energy& e) {
    long at = next_at();
    std::string_view line = need("a band line");
    tokenize(line, t_);
    double energy = 0, occ = 0;
    // "band     1 # energy  -61.57147039 # occ.  2.00000000"
    if (t_.count != 8 || t_[0] != "band" || !read_real(t_[4], energy) || !read_real(t_[7], occ)) {
        std::string hint;
        // Something else where the previous band block should have ended: that block holds
        // more lines than the first band of the file.
        if ((i > 0 || j > 0 || channel_ > 0) && t_.count > 0 && t_[0] != "band" &&
            t_[0] != "k-point")
            hint = "; the band block before it holds more lines than the first band of the file (" +
                   layout_words() + ")";
        fail(at, "expected the line of " + where(j, i) +
                     " (\"band N # energy E # occ. O\"), found " + quote(line) + hint);
    }
    e.energy(j, i) = energy;
    e.occ(j, i) = occ;
}

void Reader::read_column_header(Energy& e) {
    long at = next_at();
    std::string_view line = need("the column header");
    tokenize(line, t_);
    // "ion      s     py     pz     px    dxy    dyz    dz2    dxz  x2-y2    tot"
    if (t_.count < 2 || t_.count > Tokens::max || t_[0] != "ion" || t_[t_.count - 1] != "tot")
        fail(at, "expected the column header (\"ion\", the orbital columns, \"tot\"), found " +
                     quote(line));
    e.orbital_names.clear();
    for (std::size_t c = 1; c + 1 < t_.count; ++c) e.orbital_names.emplace_back(t_[c]);
    if (channel_ == 0) {
        columns_ = t_.count;
        no_ = columns_ - 2;
        names_ = e.orbital_names;
    } else if (e.orbital_names != names_) {
        fail(at, "expected the column header of the spin-up blocks (\"ion" + orbital_list() +
                     " tot\"), found " + quote(line));
    }
}

// The last token of an ion row, the ion's total, found from the end of the line; false when
// the line holds no number there or nothing before it.
bool ion_total_checked(std::string_view line, double& v) {
    std::size_t end = line.size();
    while (end > 0 && is_blank(line[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !is_blank(line[start - 1])) --start;
    std::size_t before = start;
    while (before > 0 && is_blank(line[before - 1])) --before;
    return end > 0 && before > 0 && read_real(line.substr(start, end - start), v);
}

// The same for the rows VASP writes, "    1  0.012  0.000 ...  0.137": the total is read
// digit by digit from the end of the line as the last token is found, exactly as
// read_plain_decimal reads it forwards. Any other last token is left to ion_total_checked.
inline bool ion_total(std::string_view line, double& v) {
    static constexpr std::uint64_t powers[] = {
        1,           10,           100,           1000,           10000,
        100000,      1000000,      10000000,      100000000,      1000000000,
        10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000};
    const char* b = line.data();
    const char* p = b + line.size();
    while (p != b && is_blank(p[-1])) --p;
    // Most totals are written "0.137": one digit, a point and three decimals after a blank.
    auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
    if (p - b >= 6 && p[-4] == '.' && digit(p[-1]) < 10 && digit(p[-2]) < 10 && digit(p[-3]) < 10 &&
        digit(p[-5]) < 10 && is_blank(p[-6])) {
        const char* q = p - 6;
        while (q != b && is_blank(q[-1])) --q;
        if (q == b) return false;
        v = static_cast<double>(digit(p[-5]) * 1000 + digit(p[-3]) * 100 + digit(p[-2]) * 10 +
                                digit(p[-1])) /
            1000.0;
        return true;
    }
    std::uint64_t digits = 0;
    int count = 0, decimals = -1;
    for (; p != b; --p) {
        const unsigned d = static_cast<unsigned>(p[-1] - '0');
        if (d < 10) {
            if (count == 15) return ion_total_checked(line, v);
            digits += d * powers[count++];
        } else if (p[-1] == '.' && decimals < 0) {
            decimals = count;
        } else {
            break;
        }
    }
    const bool negative = p != b && p[-1] == '-';
    if (negative) --p;
    // The token must end here, with something before it.
    if (count == 0 || p == b || !is_blank(p[-1])) return ion_total_checked(line, v);
    const char* q = p - 1;
    while (q != b && is_blank(q[-1])) --q;
    if (q == b) return false;
    double x = static_cast<double>(digits);
    if (decimals > 0) x /= exact_powers_of_ten[decimals];
    v = negative ? -x : x;
    return true;
}

// The ion rows of one block of a band; only those of the total block (block 0) are kept. Nine
// lines in ten of a PROCAR file are ion rows: they are taken straight from the cursor's buffer.
void Reader::read_ion_rows(std::size_t i, std::size_t j, int block, Energy& e) {
    double* out = block == 0 ? &e.DOS_elements(j, i, 0) : nullptr;
    for (std::size_t k = 0; k < ni_; ++k) {
        std::string_view line;
        if (peeked_ || !cur_.next_in_buffer(line)) [[unlikely]]
            line = need("an ion row");
        double v = 0;
        if (!ion_total(line, v)) [[unlikely]]
            bad_ion_row(i, j, k, block, line);
        if (out) out[k] = v;
    }
}

void Reader::bad_ion_row(std::size_t i, std::size_t j, std::size_t k, int block,
                         std::string_view line) const {
    // The line was just taken from the cursor (a line looked at ahead is taken first).
    fail(cur_.next_line_number() - 1,
         "expected the row of ion " + std::to_string(k + 1) + " of " + block_name(block) +
             where(j, i) + " (the ion number, its projections and its total), found " +
             quote(line));
}

void Reader::read_total_row(std::size_t i, std::size_t j, int block, Energy& e) {
    long at = next_at();
    std::string_view line = need("a total row");
    tokenize(line, t_);
    auto bad = [&](const std::string& detail) {
        fail(at, "expected the total row of " + block_name(block) + where(j, i) + " (\"tot\", " +
                     std::to_string(no_) + " orbital sums and the band total: " +
                     std::to_string(columns_) + " tokens)" + detail + ", found " + quote(line));
    };
    if (t_.count == 0 || t_[0] != "tot") bad("");
    if (t_.count != columns_)
        fail(at, "expected " + std::to_string(columns_) + " tokens in the total row of " +
                     block_name(block) + where(j, i) + ", found " + std::to_string(t_.count) +
                     " in " + quote(line) + (t_.count > columns_ ? "" : counts_note()));
    for (std::size_t l = 0; l < no_; ++l) {
        double v = 0;
        if (!read_real(t_[l + 1], v)) bad(": \"" + std::string(t_[l + 1]) + "\" is not a number");
        if (block == 0) e.DOS_orbitals(j, i, l) = v;
    }
    double total = 0;
    if (!read_real(t_[columns_ - 1], total))
        bad(": \"" + std::string(t_[columns_ - 1]) + "\" is not a number");
    if (block == 0) e.totDOS(j, i) = total;
    if (block == 3) e.mz_total(j, i) = total;
}

// "ion          s             py  ...": the orbital columns of the column header again, with
// or without "tot" at the end.
void Reader::read_phase_header(std::size_t i, std::size_t j) {
    long at = next_at();
    std::string_view line = need("the header of the phase rows");
    tokenize(line, t_);
    bool ok = t_.count <= Tokens::max && t_.count >= 1 && t_[0] == "ion" &&
              (t_.count == no_ + 1 || (t_.count == no_ + 2 && t_[no_ + 1] == "tot"));
    for (std::size_t c = 0; ok && c < no_; ++c) ok = t_[c + 1] == names_[c];
    if (lay_.phase_header_tokens != 0 && t_.count != lay_.phase_header_tokens) ok = false;
    if (!ok)
        fail(at, "expected the header of the phase rows of " + where(j, i) + " (\"ion" +
                     orbital_list() + "\"), found " + quote(line));
    lay_.phase_header_tokens = t_.count;
}

// One phase row: the ion number and lay_.phase_numbers numbers.
void Reader::read_phase_row(std::size_t i, std::size_t j, std::size_t k) {
    long at = next_at();
    std::string_view line = need("a phase row");
    tokenize(line, t_);
    long long number = 0;
    double v = 0;
    bool ok = t_.count == lay_.phase_numbers + 1 && t_.count <= Tokens::max &&
              read_whole(t_[0], number) && number == static_cast<long long>(k + 1);
    for (std::size_t c = 1; ok && c < t_.count; ++c) ok = read_real(t_[c], v);
    if (!ok)
        fail(at, "expected the phase row of ion " + std::to_string(k + 1) + " of " + where(j, i) +
                     " (the ion number and " + std::to_string(lay_.phase_numbers) +
                     " numbers, as in the first band), found " + quote(line));
}

void Reader::read_charge_line(std::size_t i, std::size_t j) {
    long at = next_at();
    std::string_view line = need("a charge line");
    tokenize(line, t_);
    double v = 0;
    bool ok = t_.count == lay_.charge_numbers + 1 && t_.count <= Tokens::max && t_[0] == "charge";
    for (std::size_t c = 1; ok && c < t_.count; ++c) ok = read_real(t_[c], v);
    if (!ok)
        fail(at, "expected the charge line of " + where(j, i) + " (\"charge\" and " +
                     std::to_string(lay_.charge_numbers) +
                     " numbers, as in the first band), found " + quote(line));
}

// Called after the total row of the first band of the file: the lines that follow it show
// what every band holds (see the header). They are read here with the first band.
void Reader::recognise_layout(Energy& e) {
    layout_known_ = true;
    // Non-collinear: the mx block starts right after the total row, with the row of ion 1.
    if (const Ahead* a = peek()) {
        tokenize(a->text, t_);
        long long number = 0;
        if (t_.count >= 2 && read_whole(t_[0], number) && number == 1) {
            lay_.noncollinear = true;
            e.mz_total = zeros(nb_, nk_);
            for (int block = 1; block < 4; ++block) {
                read_ion_rows(0, 0, block, e);
                read_total_row(0, 0, block, e);
            }
        }
    }
    const Ahead* a = peek();
    if (a) tokenize(a->text, t_);
    if (!a || t_.count == 0 || t_[0] != "ion") {
        if (title_phase_)
            fail(a ? a->at : next_at(),
                 "the title line announces phase factors (\"+ phase\"): expected the header of "
                 "the phase rows of " +
                     where(0, 0) + " (\"ion" + orbital_list() + "\"), found " +
                     (a ? quote(a->text) : std::string("the end of the file")));
        return;
    }
    lay_.phase = true;
    read_phase_header(0, 0);

    // The first phase row sets the number of numbers per row; the row after it tells whether
    // each ion has one row (real and imaginary parts side by side) or two (real parts, then
    // imaginary parts).
    long at = next_at();
    std::string_view line = need("a phase row");
    tokenize(line, t_);
    long long number = 0;
    double v = 0;
    bool ok = t_.count >= 2 && t_.count <= Tokens::max && read_whole(t_[0], number) && number == 1;
    for (std::size_t c = 1; ok && c < t_.count; ++c) ok = read_real(t_[c], v);
    const std::size_t numbers = ok ? t_.count - 1 : 0;
    lay_.rows_per_ion = 1;
    if (ok)
        if (const Ahead* b = peek()) {
            tokenize(b->text, t_);
            if (t_.count >= 1 && read_whole(t_[0], number) && number == 1) lay_.rows_per_ion = 2;
        }
    if (lay_.rows_per_ion == 2)
        ok = ok && (numbers == no_ || numbers == no_ + 1);
    else
        ok = ok && (numbers == 2 * no_ || numbers == 2 * no_ + 2);
    if (!ok)
        fail(at, "expected the phase row of ion 1 of " + where(0, 0) + ": " +
                     std::to_string(2 * no_) +
                     " numbers (real and imaginary part of each orbital column) after the ion "
                     "number, or " +
                     std::to_string(no_) +
                     " numbers on each of two rows per ion (real parts, then imaginary parts), "
                     "found " +
                     quote(line));
    lay_.phase_numbers = numbers;
    for (std::size_t row = 1; row < ni_ * lay_.rows_per_ion; ++row)
        read_phase_row(0, 0, row / lay_.rows_per_ion);

    // A "charge" line after the phase rows, or none.
    if (const Ahead* c = peek()) {
        tokenize(c->text, t_);
        if (t_.count >= 1 && t_[0] == "charge") {
            const std::size_t n = t_.count - 1;
            if (n < no_ || n > 2 * no_ + 2)
                fail(c->at, "expected the charge line of " + where(0, 0) +
                                " (\"charge\" and a number for each orbital column), found " +
                                quote(c->text));
            lay_.charge = true;
            lay_.charge_numbers = n;
            read_charge_line(0, 0);
        }
    }
}

void Reader::read_band(std::size_t i, std::size_t j, Energy& e) {
    read_band_line(i, j, e);
    skip_separator("the blank line after the band line");
    if (i == 0 && j == 0) {
        read_column_header(e);
        // The orbital columns of spin up are known from here on; those of spin down were
        // known when its record was made.
        if (channel_ == 0) e.DOS_orbitals = zeros(nb_, nk_, no_);
    } else {
        skip_separator("the column header");
    }
    read_ion_rows(i, j, 0, e);
    read_total_row(i, j, 0, e);
    if (!layout_known_) {
        recognise_layout(e);
    } else {
        if (lay_.noncollinear)
            for (int block = 1; block < 4; ++block) {
                read_ion_rows(i, j, block, e);
                read_total_row(i, j, block, e);
            }
        if (lay_.phase) {
            read_phase_header(i, j);
            for (std::size_t row = 0; row < ni_ * lay_.rows_per_ion; ++row)
                read_phase_row(i, j, row / lay_.rows_per_ion);
            if (lay_.charge) read_charge_line(i, j);
        }
    }
    if (i + 1 == nk_ && j + 1 == nb_) {
        // The blank line that closes the last band of a channel is not needed at the end of
        // the file. VASP ends every line: a last line without its line end was cut short and
        // its last number may be missing digits.
        if (!taken_line_ended())
            fail(cur_.next_line_number() - 1,
                 "the file ends inside the last line of " + where(j, i) + "; it looks cut short");
        if (peeked_)
            peeked_ = false;
        else
            cur_.skip();
    } else {
        skip_separator("the blank line after the band");
    }
}

void Reader::start_channel(Energy& e, bool orbitals) {
    e.file = file_;
    e.kpts.assign(nk_, 0.0);
    e.coord.assign(nk_, {0.0, 0.0, 0.0});
    e.weight.assign(nk_, 0.0);
    e.energy = zeros(nb_, nk_);
    e.occ = zeros(nb_, nk_);
    e.totDOS = zeros(nb_, nk_);
    e.DOS_elements = zeros(nb_, nk_, ni_);
    if (orbitals) e.DOS_orbitals = zeros(nb_, nk_, no_);
}

void Reader::read_kpoint_block(std::size_t i, Energy& e, const Energy* up,
                               std::vector<long>* kpoint_lines) {
    const long at = next_at();
    read_kpoint_line(i, e);
    if (up && !same_kpoint(e, *up, i)) fail(at, spin_down_kpoint_differs(i));
    if (kpoint_lines) kpoint_lines->push_back(at);
    skip_separator("the blank line after the k-point line");
    for (std::size_t j = 0; j < nb_; ++j) read_band(i, j, e);
    if (i + 1 < nk_) skip_separator("the blank line that closes the k-point block");
}

// What follows the last band of a channel: blank lines, and the header of the next set of
// blocks (spin down) or the end of the file. The line that closes the last k-point block may
// hold text, as every separator may, unless it looks like a damaged header ("# of") or was
// cut short.
std::optional<Header> Reader::find_next_header(long& at, bool down_may_follow) {
    bool closing_line = true;
    for (;;) {
        at = next_at();
        auto line = take();
        if (!line) return std::nullopt;
        if (blank_line(*line)) continue;
        if (auto h = parse_header(*line)) return h;
        if (closing_line && line->find("# of") == std::string_view::npos && taken_line_ended()) {
            closing_line = false;
            continue;
        }
        fail(at, std::string(down_may_follow ? "expected the header of the spin-down blocks "
                                               "(\"# of k-points: N # of bands: N # of ions: "
                                               "N\") or the end of the file"
                                             : "expected the end of the file") +
                     ", found " + quote(*line));
    }
}

void Reader::read_head(Procar& p, std::uint64_t& first_block) {
    auto title = take();
    if (!title) fail(0, "is empty; expected a PROCAR file");
    // "PROCAR lm decomposed + phase" (LORBIT = 12)
    title_phase_ = title->find("+ phase") != std::string_view::npos;
    long header_at = next_at();
    std::string_view header_line =
        need("the header \"# of k-points: N # of bands: N # of ions: N\"");
    auto h = parse_header(header_line);
    if (!h)
        fail(header_at,
             "expected the header \"# of k-points: N # of bands: N # of ions: N\", found " +
                 quote(header_line));
    if (h->nk < 1 || h->nb < 1 || h->ni < 1)
        fail(header_at, "the header announces " + std::to_string(h->nk) + " k-points, " +
                            std::to_string(h->nb) + " bands and " + std::to_string(h->ni) +
                            " ions; each must be at least 1");
    // Every ion row takes at least two bytes: a header that announces more rows than the file
    // could hold is refused before anything is allocated for it.
    const double rows = static_cast<double>(h->nk) * static_cast<double>(h->nb) *
                        (static_cast<double>(h->ni) + 5.0);
    const double bytes = static_cast<double>(cur_.remaining_bytes());
    if (rows > bytes)
        fail(header_at, "the header announces " + std::to_string(h->nk) + " k-points, " +
                            std::to_string(h->nb) + " bands and " + std::to_string(h->ni) +
                            " ions, more than the file holds (" +
                            std::to_string(cur_.remaining_bytes()) + " bytes)");
    nk_ = static_cast<std::size_t>(h->nk);
    nb_ = static_cast<std::size_t>(h->nb);
    ni_ = static_cast<std::size_t>(h->ni);
    skip_separator("the blank line after the header");
    p.channels.reserve(2);  // the spin-up record stays where it is when spin down is added
    p.channels.emplace_back();
    start_channel(p.channels[0], false);
    first_block = cur_.offset();
    read_kpoint_block(0, p.channels[0], nullptr, nullptr);
}

bool Reader::read_down_header() {
    long at = 0;
    auto down = find_next_header(at, true);
    if (!down) return false;
    if (lay_.noncollinear)
        fail(at,
             "a second set of blocks follows, but the bands of this file are those of a "
             "non-collinear run (total, mx, my, mz), which has only one; expected the end "
             "of the file");
    if (down->nk != static_cast<long long>(nk_) || down->nb != static_cast<long long>(nb_) ||
        down->ni != static_cast<long long>(ni_))
        fail(at, "the header of the spin-down blocks announces " + std::to_string(down->nk) +
                     " k-points, " + std::to_string(down->nb) + " bands and " +
                     std::to_string(down->ni) + " ions, the spin-up blocks " + std::to_string(nk_) +
                     ", " + std::to_string(nb_) + " and " + std::to_string(ni_) +
                     "; both spin directions must have the same");
    skip_separator("the blank line after the header");
    channel_ = 1;
    return true;
}

void Reader::read_end() {
    long at = 0;
    if (find_next_header(at, false))
        fail(at,
             "a third set of blocks follows; a PROCAR file holds at most two spin "
             "directions");
}

std::string Reader::layout_text() const {
    if (lay_.phase)
        return lay_.charge ? "LORBIT = 12 or 14 (phase rows and charge lines skipped)"
                           : "LORBIT = 12 (phase rows skipped)";
    if (names_ == std::vector<std::string>{"s", "p", "d"} ||
        names_ == std::vector<std::string>{"s", "p", "d", "f"})
        return "LORBIT = 10";
    return "LORBIT = 11";
}

// Reading a file in runs of k-point blocks on several threads.

std::size_t machine_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

// What a thread keeps between its tasks: the buffer its cursors read the file into.
struct Worker {
    std::vector<char> buffer;
};

using ReadPool = TaskPool<Worker>;

// A run of k-point blocks: blocks [first, last) of spin channel `channel`, whose first k-point
// line was found at byte `offset`, and what reading it gave. Its line numbers count from its
// first line; they become those of the file once the run is known to start where the blocks
// before it end.
struct Run {
    std::size_t channel = 0, first = 0, last = 0;
    std::uint64_t offset = 0;
    bool read = false;
    std::uint64_t end = 0;           // offset after its last block
    long lines = 0;                  // lines of its blocks
    std::vector<long> kpoint_lines;  // numbers of its k-point lines read, from its first block on
    bool failed = false;
    long error_line = 0;  // 0: a message without a line, such as a read error
    std::string error_reason;
    std::exception_ptr other;
};

// Bytes of a file below which the runs would cost more to plan and to start than they save.
constexpr std::uint64_t min_split_bytes = std::uint64_t{4} << 20;

// One PROCAR file being read. The first task reads its title, header and first k-point block in
// order, which fixes the counts, the layout and the length of a block; it then finds where later
// k-point blocks start (where a block of that length would end, the next k-point line) and
// queues one task per run. The last run to finish puts the file together in order: it takes
// each run whose start is exactly where the blocks before it end, and reads every other block
// again in order, so the records and the first error are those of the one-thread reader.
class FileRead {
  public:
    FileRead(std::string_view text, std::string file, const ProcarSplit& split)
        : file_(std::move(file)), split_(split) {
        src_.text = text;
        src_.size = text.size();
    }

    struct AtPath {};
    FileRead(AtPath, std::string path, const ProcarSplit& split)
        : path_(std::move(path)), file_(path_), split_(split) {
        src_.in_memory = false;
    }

    FileRead(const FileRead&) = delete;
    FileRead& operator=(const FileRead&) = delete;
    ~FileRead() { close_file(); }

    // The first task of the file; queues its runs on `pool`.
    void head(ReadPool& pool, Worker& worker) {
        try {
            if (!src_.in_memory) open_file();
            cursor_ = std::make_unique<LineCursor>(src_, file_, 0, 0, buffer_);
            reader_ = std::make_unique<Reader>(*cursor_, file_);
            reader_->read_head(p_, first_block_);
            sync();
            plan(pool.max_threads(), worker);
        } catch (...) {
            error_ = std::current_exception();
            finish_resources();
            return;
        }
        if (runs_.empty()) {
            finish();
            return;
        }
        pending_ = runs_.size() + 1;
        for (Run& run : runs_) {
            try {
                pool.push([this, &run](Worker& w) {
                    read_run(run, w);
                    run_done();
                });
            } catch (...) {
                pending_.fetch_sub(1);  // read in order with the blocks around it
            }
        }
        run_done();
    }

    Procar result() {
        if (error_) std::rethrow_exception(error_);
        return std::move(p_);
    }

    const ProcarSplitStats& stats() const { return stats_; }

  private:
    struct Found {
        std::uint64_t at = 0, after = 0;
    };

    void open_file() {
        fd_ = open_input_file(path_);
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            throw Error(path_, 0, std::string("cannot be read: ") + std::strerror(errno));
        src_.fd = fd_;
        src_.positional = S_ISREG(st.st_mode);
        src_.size = src_.positional ? static_cast<std::uint64_t>(st.st_size)
                                    : std::numeric_limits<std::uint64_t>::max();
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }

    void close_file() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    void finish_resources() {
        reader_.reset();
        cursor_.reset();
        std::vector<char>().swap(buffer_);
        close_file();
    }

    void sync() {
        pos_ = cursor_->offset();
        lines_ = cursor_->lines_read();
    }

    // The first line that starts in [from, to) and matches; `at` is its offset, `after` the
    // offset `lines_after` lines after it.
    template <class Match>
    std::optional<Found> find_line(std::uint64_t from, std::uint64_t to, Match match,
                                   int lines_after, Worker& worker) {
        if (from >= to) return std::nullopt;
        LineCursor cur(src_, file_, from > 0 ? from - 1 : 0, 0, worker.buffer, 4096);
        if (from > 0) cur.skip();  // the rest of the line that holds the byte before `from`
        for (;;) {
            const std::uint64_t at = cur.offset();
            if (at >= to) return std::nullopt;
            auto line = cur.next();
            if (!line) return std::nullopt;
            if (match(*line)) {
                for (int n = 0; n < lines_after; ++n) cur.skip();
                return Found{at, cur.offset()};
            }
        }
    }

    // The first matching line near `guess` in [lo, hi): within a few kilobytes of it, as in a
    // file whose blocks are all as long as the first, or else from `back` bytes before it to two
    // blocks after it.
    template <class Match>
    std::optional<Found> find_near(std::uint64_t guess, std::uint64_t lo, std::uint64_t hi,
                                   std::uint64_t back, std::uint64_t block, Match match,
                                   int lines_after, Worker& worker) {
        constexpr std::uint64_t near = 4096;
        auto before = [&](std::uint64_t by) { return std::max(lo, guess > by ? guess - by : 0); };
        auto after = [&](std::uint64_t by) { return hi - guess > by ? guess + by : hi; };
        if (guess >= hi) return std::nullopt;
        if (auto f = find_line(before(std::min(near, block / 2)), after(near), match, lines_after,
                               worker))
            return f;
        return find_line(before(back), after(2 * block + near), match, lines_after, worker);
    }

    void plan(std::size_t threads, Worker& worker) {
        if (!src_.can_split() || split_.pieces == 1 || !reader_->at_line_start()) return;
        try {
            plan_runs(threads, worker);
        } catch (const Error&) {
            // The bytes could not be looked at out of order: the file is read in order, which
            // reports the fault where it meets it.
            runs_.clear();
        }
        stats_.runs = runs_.size();
    }

    void plan_runs(std::size_t threads, Worker& worker) {
        const Reader& r = *reader_;
        const std::size_t nk = r.nk();
        const std::uint64_t size = src_.size;
        const std::uint64_t block = pos_ - first_block_;  // bytes of the first k-point block
        if (block == 0 || pos_ >= size) return;
        const bool chosen = split_.pieces > 1 || !split_.run_starts.empty();
        if (!chosen && (threads < 2 || size - pos_ < min_split_bytes)) return;

        // Where block n of the blocks from `base` on starts if every block is as long as the
        // first (the end of the file when that lies beyond it).
        auto expected = [&](std::uint64_t base, std::size_t n) {
            if (base >= size || n > (size - base) / block) return size;
            return base + n * block;
        };

        // The header of spin down, where the spin-up blocks would end. Its counts must be those
        // of spin up; any other header is left to the reading in order to report.
        std::optional<Found> down;
        if (!r.noncollinear()) {
            down = find_near(
                expected(pos_, nk - 1), pos_, size, 2 * block, block,
                [&](std::string_view line) {
                    const std::size_t c = line.find_first_not_of(" \t");
                    if (c == std::string_view::npos || line[c] != '#') return false;
                    auto h = parse_header(line);
                    return h && h->nk == static_cast<long long>(nk) &&
                           h->nb == static_cast<long long>(r.nb()) &&
                           h->ni == static_cast<long long>(r.ni());
                },
                1, worker);
            if (down && down->after >= size) down.reset();
        }
        const std::uint64_t up_end = down ? down->at : size;

        // The blocks at which runs start, counted over both channels.
        const std::size_t total = (down ? 2 : 1) * nk;
        std::vector<std::size_t> starts = split_.run_starts;
        if (starts.empty()) {
            std::size_t runs = 0;
            if (split_.pieces > 1) {
                runs = split_.pieces - 1;
            } else {
                const std::uint64_t per = std::clamp<std::uint64_t>(
                    (size - pos_) / (8 * threads), std::uint64_t{1} << 20, std::uint64_t{8} << 20);
                runs = static_cast<std::size_t>((size - pos_ + per - 1) / per);
            }
            runs = std::min(runs, total - 1);
            for (std::size_t k = 0; k < runs; ++k) starts.push_back(1 + k * (total - 1) / runs);
        }
        if (down) starts.push_back(nk);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

        // Each start is the k-point line found near where it is expected; the number on that
        // line says which block it starts. A start that is not after the one before it is
        // dropped.
        Tokens t;
        for (std::size_t g : starts) {
            if (g == 0 || g >= total) continue;
            const std::size_t c = g / nk, i = g % nk;
            Run run;
            run.channel = c;
            if (c == 1 && i == 0) {
                run.first = 0;
                run.offset = down->after;
            } else {
                const std::uint64_t lo = c == 0 ? pos_ : down->after;
                const std::uint64_t hi = c == 0 ? up_end : size;
                // Back to half a block before where it is expected: a block a few bytes
                // shorter than the first still shows its k-point line.
                const std::uint64_t guess =
                    c == 0 ? expected(pos_, i - 1) : expected(down->after, i);
                long long number = 0;
                auto f = find_near(
                    guess, lo, hi, block / 2, block,
                    [&](std::string_view line) {
                        tokenize(line, t);
                        return t.count >= 2 && t[0] == "k-point" && read_whole(t[1], number);
                    },
                    0, worker);
                if (!f || number < 1 || number > static_cast<long long>(nk)) continue;
                run.first = static_cast<std::size_t>(number - 1);
                run.offset = f->at;
                if (c == 0 && run.first == 0) continue;
            }
            if (!runs_.empty()) {
                const Run& before = runs_.back();
                if (run.offset <= before.offset ||
                    (run.channel == before.channel && run.first <= before.first))
                    continue;
            }
            runs_.push_back(std::move(run));
        }
        for (std::size_t k = 0; k < runs_.size(); ++k)
            runs_[k].last = k + 1 < runs_.size() && runs_[k + 1].channel == runs_[k].channel
                                ? runs_[k + 1].first
                                : nk;
        if (std::any_of(runs_.begin(), runs_.end(),
                        [](const Run& run) { return run.channel == 1; })) {
            p_.channels.emplace_back();
            reader_->start_channel(p_.channels[1], true);
        }
    }

    void read_run(Run& run, Worker& worker) {
        try {
            LineCursor cur(src_, file_, run.offset, 0, worker.buffer);
            Reader reader(cur, file_, *reader_, run.channel);
            Energy& e = p_.channels[run.channel];
            for (std::size_t i = run.first; i < run.last; ++i)
                reader.read_kpoint_block(i, e, nullptr, &run.kpoint_lines);
            run.end = cur.offset();
            run.lines = cur.lines_read();
        } catch (const Error& e) {
            run.failed = true;
            run.error_line = e.line();
            run.error_reason = e.reason();
        } catch (...) {
            run.other = std::current_exception();
        }
        run.read = true;
    }

    void run_done() {
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) finish();
    }

    void finish() {
        try {
            read_in_order();
        } catch (...) {
            error_ = std::current_exception();
        }
        finish_resources();
    }

    // A reader at pos_, the first byte not yet read in order.
    Reader& reader_at_pos() {
        if (cursor_->offset() != pos_ || cursor_->lines_read() != lines_) {
            auto cursor = std::make_unique<LineCursor>(src_, file_, pos_, lines_, buffer_);
            reader_ = std::make_unique<Reader>(*cursor, file_, *reader_, reader_->channel());
            cursor_ = std::move(cursor);
        }
        return *reader_;
    }

    void read_in_order() {
        advance(0, 1);
        if (reader_at_pos().read_down_header()) {
            sync();
            if (p_.channels.size() < 2) {
                p_.channels.emplace_back();
                reader_->start_channel(p_.channels[1], true);
            }
            advance(1, 0);
            reader_at_pos().read_end();
        } else if (p_.channels.size() == 2) {
            p_.channels.pop_back();
        }
        p_.noncollinear = reader_->noncollinear();
        p_.layout = reader_->layout_text();
    }

    // The blocks of `channel` from block `i` on: a run read meanwhile that starts exactly at
    // pos_ with block i gives what reading in order would give; any other block is read here.
    void advance(std::size_t channel, std::size_t i) {
        Energy& e = p_.channels[channel];
        const Energy* up = channel == 1 ? &p_.channels[0] : nullptr;
        const std::size_t nk = reader_->nk();
        std::size_t next = 0;
        while (i < nk) {
            while (next < runs_.size() &&
                   (runs_[next].channel < channel ||
                    (runs_[next].channel == channel && runs_[next].first < i)))
                ++next;
            if (next < runs_.size()) {
                const Run& run = runs_[next];
                if (run.read && run.channel == channel && run.first == i && run.offset == pos_) {
                    take(run, up);
                    pos_ = run.end;
                    lines_ += run.lines;
                    i = run.last;
                    ++stats_.runs_used;
                    continue;
                }
            }
            reader_at_pos().read_kpoint_block(i, e, up, nullptr);
            sync();
            ++i;
        }
    }

    // The outcome of a run that starts where the blocks before it end, with its line numbers
    // counted in the file.
    void take(const Run& run, const Energy* up) {
        if (up)
            for (std::size_t n = 0; n < run.kpoint_lines.size(); ++n) {
                const std::size_t i = run.first + n;
                if (!same_kpoint(p_.channels[1], *up, i))
                    throw Error(file_, lines_ + run.kpoint_lines[n], spin_down_kpoint_differs(i));
            }
        if (run.other) std::rethrow_exception(run.other);
        if (run.failed)
            throw Error(file_, run.error_line > 0 ? lines_ + run.error_line : 0, run.error_reason);
    }

    std::string path_;
    std::string file_;
    ProcarSplit split_;
    Source src_;
    int fd_ = -1;
    std::vector<char> buffer_;  // of the reading in order
    std::unique_ptr<LineCursor> cursor_;
    std::unique_ptr<Reader> reader_;  // reads cursor_; what it found is copied into each run
    Procar p_;
    std::vector<Run> runs_;
    std::atomic<std::size_t> pending_{0};
    std::uint64_t first_block_ = 0;
    std::uint64_t pos_ = 0;  // the first byte not yet read in order
    long lines_ = 0;         // the lines before it
    std::exception_ptr error_;
    ProcarSplitStats stats_;
};

std::vector<Procar> read_all(std::vector<std::unique_ptr<FileRead>>& files,
                             const ProcarSplit& split) {
    ReadPool pool(split.threads != 0 ? split.threads : machine_threads());
    for (auto& f : files)
        pool.push([&pool, file = f.get()](Worker& worker) { file->head(pool, worker); });
    pool.run();
    if (split.stats)
        for (const auto& f : files) {
            split.stats->runs += f->stats().runs;
            split.stats->runs_used += f->stats().runs_used;
        }
    std::vector<Procar> out;
    out.reserve(files.size());
    for (auto& f : files) out.push_back(f->result());
    return out;
}

}  // namespace

Procar get_energies(std::string_view text, const std::string& file, const ProcarSplit& split) {
    std::vector<std::unique_ptr<FileRead>> files;
    files.push_back(std::make_unique<FileRead>(text, file, split));
    return std::move(read_all(files, split).front());
}

Procar read_procar_file(const std::string& path, const ProcarSplit& split) {
    return std::move(read_procar_files({path}, split).front());
}

std::vector<Procar> read_procar_files(const std::vector<std::string>& paths,
                                      const ProcarSplit& split) {
    std::vector<std::unique_ptr<FileRead>> files;
    for (const std::string& path : paths)
        files.push_back(std::make_unique<FileRead>(FileRead::AtPath{}, path, split));
    return read_all(files, split);
}

}  // namespace orvalis
