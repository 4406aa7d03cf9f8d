#include "analysis/procar_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "common/error.hpp"

namespace orvalis {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Walks the lines of a PROCAR text in order without copying them. The text is either held
// whole in memory or streamed from a file through one buffer of a few megabytes that is
// refilled as the walk goes on: a PROCAR file may run to hundreds of megabytes, and its bytes
// are needed only once. A line returned by next() stays valid until the next call. A final
// line end does not start another line, as when a file is read as a list of lines.
class LineCursor {
  public:
    explicit LineCursor(std::string_view text)
        : p_(text.data()), end_(text.data() + text.size()), size_(text.size()) {}

    // Streams the open file `fd` (owned by the caller); `size` is its size in bytes when
    // known, for the plausibility check of the header.
    LineCursor(int fd, const std::string& file, std::uint64_t size)
        : fd_(fd), file_(&file), buf_(chunk), eof_(false), size_(size) {
        p_ = end_ = buf_.data();
    }

    // The next line without its line end, or nullopt at the end of the text.
    std::optional<std::string_view> next() {
        if (!more()) return std::nullopt;
        const char* nl = line_end();
        const char* stop = nl ? nl : end_;
        std::string_view line(p_, static_cast<std::size_t>(stop - p_));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        advance(nl ? nl + 1 : end_);
        ended_ = nl != nullptr;
        ++index_;
        return line;
    }

    // Steps over one line; false at the end of the text.
    bool skip() {
        if (!more()) return false;
        const char* nl = line_end();
        advance(nl ? nl + 1 : end_);
        ++index_;
        return true;
    }

    // Whether the line last returned by next() ended with a line end.
    bool line_ended() const { return ended_; }

    // 1-based number of the line that next() returns next.
    long next_line_number() const { return index_ + 1; }

    // Bytes not yet walked over.
    std::uint64_t remaining_bytes() const { return consumed_ <= size_ ? size_ - consumed_ : 0; }

  private:
    static constexpr std::size_t chunk = std::size_t{4} << 20;

    void advance(const char* to) {
        consumed_ += static_cast<std::uint64_t>(to - p_);
        p_ = to;
    }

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
            if (const void* nl = std::memchr(p_ + searched, '\n', have - searched))
                return static_cast<const char*>(nl);
            if (eof_) return nullptr;
            searched = have;
            refill();
        }
    }

    // Moves the unread bytes to the front of the buffer and reads more after them.
    void refill() {
        const std::size_t have = static_cast<std::size_t>(end_ - p_);
        if (have > 0 && p_ != buf_.data()) std::memmove(buf_.data(), p_, have);
        if (have == buf_.size()) buf_.resize(buf_.size() * 2);  // a line longer than the buffer
        char* base = buf_.data();
        std::size_t filled = have;
        while (filled < buf_.size()) {
            ssize_t n = ::read(fd_, base + filled, buf_.size() - filled);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw Error(*file_, 0, std::string("cannot be read: ") + std::strerror(errno));
            }
            if (n == 0) {
                eof_ = true;
                break;
            }
            filled += static_cast<std::size_t>(n);
        }
        p_ = base;
        end_ = base + filled;
    }

    const char* p_ = nullptr;
    const char* end_ = nullptr;
    int fd_ = -1;
    const std::string* file_ = nullptr;
    std::vector<char> buf_;
    bool eof_ = true;
    std::uint64_t size_ = 0;
    std::uint64_t consumed_ = 0;
    long index_ = 0;  // lines consumed so far
    bool ended_ = true;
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

// A finite real that fills the whole token.
bool read_real(std::string_view tok, double& out) {
    const char* b = tok.data();
    const char* e = b + tok.size();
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

class Reader {
  public:
    Reader(LineCursor& cursor, const std::string& file) : cur_(cursor), file_(file) {}

    Energy run();

  private:
    [[noreturn]] void fail(long line, const std::string& reason) const {
        throw Error(file_, line, reason);
    }

    std::string_view need(const char* what) {
        long at = cur_.next_line_number();
        auto line = cur_.next();
        if (!line)
            fail(at,
                 std::string("expected ") + what + ", found the end of the file" + counts_note());
        return *line;
    }

    void skip_separator(const char* what) {
        long at = cur_.next_line_number();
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
        return "band " + std::to_string(band + 1) + " of k-point " + std::to_string(kpt + 1);
    }

    void read_kpoint_line(std::size_t i, Energy& e);
    void read_band_line(std::size_t i, std::size_t j, Energy& e);
    void read_column_header(Energy& e);
    void read_ion_row(std::size_t i, std::size_t j, std::size_t k, Energy& e);
    void read_total_row(std::size_t i, std::size_t j, Energy& e);

    LineCursor& cur_;
    const std::string& file_;
    std::size_t nk_ = 0, nb_ = 0, ni_ = 0, no_ = 0, columns_ = 0;
    Tokens t_;
};

void Reader::read_kpoint_line(std::size_t i, Energy& e) {
    long at = cur_.next_line_number();
    auto next = cur_.next();
    if (!next)
        fail(at, "expected the line of k-point " + std::to_string(i + 1) +
                     ", found the end of the file" + counts_note());
    std::string_view line = *next;
    auto bad = [&](const std::string& detail) {
        fail(at, "expected the line of k-point " + std::to_string(i + 1) +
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
    long at = cur_.next_line_number();
    std::string_view line = need("a band line");
    tokenize(line, t_);
    double energy = 0, occ = 0;
    // "band     1 # energy  -61.57147039 # occ.  2.00000000"
    if (t_.count != 8 || t_[0] != "band" || !read_real(t_[4], energy) || !read_real(t_[7], occ)) {
        std::string hint;
        // A band line where the previous band block should have ended: the blocks are longer
        // than one row per ion and a total row.
        if ((i > 0 || j > 0) && t_.count > 0 && t_[0] != "band" && t_[0] != "k-point")
            hint =
                "; the band blocks hold more lines than one row per ion and a total row, as in "
                "PROCAR files of non-collinear runs or with phase factors (LORBIT = 12), which "
                "are not read";
        fail(at, "expected the line of " + where(j, i) +
                     " (\"band N # energy E # occ. O\"), found " + quote(line) + hint);
    }
    e.energy(j, i) = energy;
    e.occ(j, i) = occ;
}

void Reader::read_column_header(Energy& e) {
    long at = cur_.next_line_number();
    std::string_view line = need("the column header");
    tokenize(line, t_);
    // "ion      s     py     pz     px    dxy    dyz    dz2    dxz  x2-y2    tot"
    if (t_.count < 2 || t_.count > Tokens::max || t_[0] != "ion" || t_[t_.count - 1] != "tot")
        fail(at, "expected the column header (\"ion\", the orbital columns, \"tot\"), found " +
                     quote(line));
    columns_ = t_.count;
    no_ = columns_ - 2;
    e.orbital_names.clear();
    for (std::size_t c = 1; c + 1 < columns_; ++c) e.orbital_names.emplace_back(t_[c]);
}

void Reader::read_ion_row(std::size_t i, std::size_t j, std::size_t k, Energy& e) {
    long at = cur_.next_line_number();
    std::string_view line = need("an ion row");
    // Only the last token, the ion's total, is used: find it from the end of the line.
    std::size_t end = line.size();
    while (end > 0 && is_blank(line[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !is_blank(line[start - 1])) --start;
    std::size_t before = start;
    while (before > 0 && is_blank(line[before - 1])) --before;
    double v = 0;
    if (end == 0 || before == 0 || !read_real(line.substr(start, end - start), v))
        fail(at, "expected the row of ion " + std::to_string(k + 1) + " of " + where(j, i) +
                     " (the ion number, its projections and its total), found " + quote(line));
    e.DOS_elements(j, i, k) = v;
}

void Reader::read_total_row(std::size_t i, std::size_t j, Energy& e) {
    long at = cur_.next_line_number();
    std::string_view line = need("a total row");
    tokenize(line, t_);
    auto bad = [&](const std::string& detail) {
        fail(at, "expected the total row of " + where(j, i) + " (\"tot\", " + std::to_string(no_) +
                     " orbital sums and the band total: " + std::to_string(columns_) + " tokens)" +
                     detail + ", found " + quote(line));
    };
    if (t_.count == 0 || t_[0] != "tot") bad("");
    if (t_.count != columns_)
        fail(at, "expected " + std::to_string(columns_) + " tokens in the total row of " +
                     where(j, i) + ", found " + std::to_string(t_.count) + " in " + quote(line) +
                     (t_.count > columns_ ? "" : counts_note()));
    for (std::size_t l = 0; l < no_; ++l) {
        double v = 0;
        if (!read_real(t_[l + 1], v)) bad(": \"" + std::string(t_[l + 1]) + "\" is not a number");
        e.DOS_orbitals(j, i, l) = v;
    }
    double total = 0;
    if (!read_real(t_[columns_ - 1], total))
        bad(": \"" + std::string(t_[columns_ - 1]) + "\" is not a number");
    e.totDOS(j, i) = total;
}

Energy Reader::run() {
    Energy e;
    e.file = file_;
    if (!cur_.next()) fail(0, "is empty; expected a PROCAR file");
    long header_at = cur_.next_line_number();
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

    e.kpts.assign(nk_, 0.0);
    e.coord.assign(nk_, {0.0, 0.0, 0.0});
    e.weight.assign(nk_, 0.0);
    e.energy = Array2(nb_, nk_);
    e.occ = Array2(nb_, nk_);
    e.totDOS = Array2(nb_, nk_);
    e.DOS_elements = Array3(nb_, nk_, ni_);

    for (std::size_t i = 0; i < nk_; ++i) {
        read_kpoint_line(i, e);
        skip_separator("the blank line after the k-point line");
        for (std::size_t j = 0; j < nb_; ++j) {
            read_band_line(i, j, e);
            skip_separator("the blank line after the band line");
            if (i == 0 && j == 0) {
                read_column_header(e);
                e.DOS_orbitals = Array3(nb_, nk_, no_);
            } else {
                skip_separator("the column header");
            }
            for (std::size_t k = 0; k < ni_; ++k) read_ion_row(i, j, k, e);
            read_total_row(i, j, e);
            const bool last = i + 1 == nk_ && j + 1 == nb_;
            // The blank lines that close the last band and the last k-point block are never
            // read; a file may end without them.
            if (last) {
                // VASP ends every line; a last total row without its line end was cut short
                // and its last number may be missing digits.
                if (!cur_.line_ended())
                    fail(cur_.next_line_number() - 1, "the file ends inside the total row of " +
                                                          where(j, i) + "; it looks cut short");
                cur_.skip();
            } else {
                skip_separator("the blank line after the total row");
            }
        }
        if (i + 1 < nk_) skip_separator("the blank line that closes the k-point block");
    }
    // What follows the last block: nothing, blank lines, or the blocks of the second spin.
    while (auto line = cur_.next())
        if (line->find("k-point") != std::string_view::npos) {
            e.second_spin_block = true;
            break;
        }
    return e;
}

}  // namespace

Energy get_energies(std::string_view text, const std::string& file) {
    LineCursor cursor(text);
    return Reader(cursor, file).run();
}

Energy read_procar_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(path, 0, std::string("cannot be read: ") + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw Error(path, 0, std::string("cannot be read: ") + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw Error(path, 0, "cannot be read: it is a folder");
    const std::uint64_t size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size)
                                                   : std::numeric_limits<std::uint64_t>::max();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    LineCursor cursor(fd, path, size);
    return Reader(cursor, path).run();
}

}  // namespace orvalis
