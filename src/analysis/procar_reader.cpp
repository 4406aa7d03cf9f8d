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

class Reader {
  public:
    Reader(LineCursor& cursor, const std::string& file) : cur_(cursor), file_(file) {}

    Procar run();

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
    void read_channel(Energy& e, const Energy* up);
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
bool ion_total(std::string_view line, double& v) {
    std::size_t end = line.size();
    while (end > 0 && is_blank(line[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !is_blank(line[start - 1])) --start;
    std::size_t before = start;
    while (before > 0 && is_blank(line[before - 1])) --before;
    return end > 0 && before > 0 && read_real(line.substr(start, end - start), v);
}

// The ion rows of one block of a band; only those of the total block (block 0) are kept.
void Reader::read_ion_rows(std::size_t i, std::size_t j, int block, Energy& e) {
    double* out = block == 0 ? &e.DOS_elements(j, i, 0) : nullptr;
    for (std::size_t k = 0; k < ni_; ++k) {
        std::string_view line = need("an ion row");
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
            e.mz_total = Array2(nb_, nk_);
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
        e.DOS_orbitals = Array3(nb_, nk_, no_);
        if (lay_.noncollinear) e.mz_total = Array2(nb_, nk_);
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

// Reads the k-point blocks of one channel into `e`; `up` is the spin-up record when `e` is
// that of spin down, whose k-points must be those of spin up.
void Reader::read_channel(Energy& e, const Energy* up) {
    e.file = file_;
    e.kpts.assign(nk_, 0.0);
    e.coord.assign(nk_, {0.0, 0.0, 0.0});
    e.weight.assign(nk_, 0.0);
    e.energy = Array2(nb_, nk_);
    e.occ = Array2(nb_, nk_);
    e.totDOS = Array2(nb_, nk_);
    e.DOS_elements = Array3(nb_, nk_, ni_);
    for (std::size_t i = 0; i < nk_; ++i) {
        const long at = next_at();
        read_kpoint_line(i, e);
        if (up && (e.kpts[i] != up->kpts[i] || e.coord[i] != up->coord[i] ||
                   e.weight[i] != up->weight[i]))
            fail(at, "k-point " + std::to_string(i + 1) +
                         " of the spin-down blocks differs from that of spin up (number, "
                         "coordinates or weight); both spin directions must have the same "
                         "k-points");
        skip_separator("the blank line after the k-point line");
        for (std::size_t j = 0; j < nb_; ++j) read_band(i, j, e);
        if (i + 1 < nk_) skip_separator("the blank line that closes the k-point block");
    }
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

Procar Reader::run() {
    Procar p;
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
    read_channel(p.channels[0], nullptr);

    long at = 0;
    if (auto down = find_next_header(at, true)) {
        if (lay_.noncollinear)
            fail(at,
                 "a second set of blocks follows, but the bands of this file are those of a "
                 "non-collinear run (total, mx, my, mz), which has only one; expected the end "
                 "of the file");
        if (down->nk != h->nk || down->nb != h->nb || down->ni != h->ni)
            fail(at, "the header of the spin-down blocks announces " + std::to_string(down->nk) +
                         " k-points, " + std::to_string(down->nb) + " bands and " +
                         std::to_string(down->ni) + " ions, the spin-up blocks " +
                         std::to_string(nk_) + ", " + std::to_string(nb_) + " and " +
                         std::to_string(ni_) + "; both spin directions must have the same");
        skip_separator("the blank line after the header");
        channel_ = 1;
        p.channels.emplace_back();
        read_channel(p.channels[1], &p.channels[0]);
        if (find_next_header(at, false))
            fail(at,
                 "a third set of blocks follows; a PROCAR file holds at most two spin "
                 "directions");
    }

    p.noncollinear = lay_.noncollinear;
    if (lay_.phase)
        p.layout = lay_.charge ? "LORBIT = 12 or 14 (phase rows and charge lines skipped)"
                               : "LORBIT = 12 (phase rows skipped)";
    else if (names_ == std::vector<std::string>{"s", "p", "d"} ||
             names_ == std::vector<std::string>{"s", "p", "d", "f"})
        p.layout = "LORBIT = 10";
    else
        p.layout = "LORBIT = 11";
    return p;
}

}  // namespace

Procar get_energies(std::string_view text, const std::string& file) {
    LineCursor cursor(text);
    return Reader(cursor, file).run();
}

Procar read_procar_file(const std::string& path) {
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
