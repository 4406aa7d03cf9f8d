#include "analysis/procar_block_reader.hpp"

#include <sys/mman.h>

#include <algorithm>

namespace orvalis::procar_detail {

namespace {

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

}  // namespace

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

void Reader::read_kpoint_line(std::size_t i, Energy& e) {
    long at = next_at();
    auto next = take();
    if (!next)
        fail(at, "expected the line of k-point " + std::to_string(i + 1) +
                     (channel_ == 1 ? " of the spin-down blocks" : "") +
                     ", found the end of the file" + counts_note());
    std::string_view line = *next;
    if (e.kpts.size() <= i) {  // a staged record grows block by block
        e.kpts.resize(i + 1);
        e.coord.resize(i + 1);
        e.weight.resize(i + 1);
    }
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
        // The next k-point block where a band is expected: fewer bands than announced.
        if (t_.count > 0 && t_[0] == "k-point") hint = counts_note();
        fail(at, "expected the line of " + where(j, i) +
                     " (\"band N # energy E # occ. O\"), found " + quote(line) + hint);
    }
    if (Staging* st = staging()) {
        st->energy.push_back(energy);
        st->occ.push_back(occ);
        return;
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
        // VASP ends the total rows of f orbitals with an empty line.
        blanks_after_totals_ = std::any_of(names_.begin(), names_.end(), [](const std::string& n) {
            return !n.empty() && n[0] == 'f';
        });
    } else if (e.orbital_names != names_) {
        fail(at, "expected the column header of the spin-up blocks (\"ion" + orbital_list() +
                     " tot\"), found " + quote(line));
    }
}

// The ion rows of one block of a band; only those of the total block (block 0) are kept. Nine
// lines in ten of a PROCAR file are ion rows: they are taken straight from the cursor's buffer.
// A staged record takes each total as it is read, so that it never holds more numbers than the
// file gave.
void Reader::read_ion_rows(std::size_t i, std::size_t j, int block, Energy& e) {
    Staging* st = block == 0 ? staging() : nullptr;
    double* out = block == 0 && !st ? &e.DOS_elements(j, i, 0) : nullptr;
    const bool full = block == 0 && keep_projections_;
    double* columns = full && !st ? &e.projections(j, i, 0, 0) : nullptr;
    for (std::size_t k = 0; k < ni_; ++k) {
        std::string_view line;
        if (!cur_.next_in_buffer(line)) [[unlikely]]
            line = need("an ion row");
        double v = 0;
        if (!ion_total(line, v)) [[unlikely]]
            bad_ion_row(i, j, k, block, line);
        if (out)
            out[k] = v;
        else if (st) [[unlikely]]
            st->elements.push_back(v);
        if (full) [[unlikely]]
            read_ion_columns(i, j, k, line, columns ? columns + k * no_ : nullptr, st);
    }
}

void Reader::read_ion_columns(std::size_t i, std::size_t j, std::size_t k, std::string_view line,
                              double* into, Staging* st) {
    tokenize(line, t_);
    if (t_.count != columns_) bad_ion_row(i, j, k, 0, line);
    for (std::size_t l = 0; l < no_; ++l) {
        double v = 0;
        if (!read_real(t_[l + 1], v)) bad_ion_row(i, j, k, 0, line);
        if (into)
            into[l] = v;
        else
            st->projections.push_back(v);
    }
}

void Reader::bad_ion_row(std::size_t i, std::size_t j, std::size_t k, int block,
                         std::string_view line) const {
    // The line was just taken from the cursor.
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
    Staging* st = staging();
    for (std::size_t l = 0; l < no_; ++l) {
        double v = 0;
        if (!read_real(t_[l + 1], v)) bad(": \"" + std::string(t_[l + 1]) + "\" is not a number");
        if (block == 0) {
            if (st)
                st->orbitals.push_back(v);
            else
                e.DOS_orbitals(j, i, l) = v;
        }
    }
    double total = 0;
    if (!read_real(t_[columns_ - 1], total))
        bad(": \"" + std::string(t_[columns_ - 1]) + "\" is not a number");
    if (block == 0) (st ? st->tot.push_back(total) : void(e.totDOS(j, i) = total));
    if (block == 3) (st ? st->mz.push_back(total) : void(e.mz_total(j, i) = total));
}

void Reader::read_band(std::size_t i, std::size_t j, Energy& e) {
    read_band_line(i, j, e);
    skip_gap("the blank line after the band line");
    if (i == 0 && j == 0) {
        read_column_header(e);
        // The orbital columns of spin up are known from here on; those of spin down were
        // known when its record was made.
        if (channel_ == 0 && !staged_) {
            e.DOS_orbitals = zeros(nb_, nk_, no_);
            if (keep_projections_) e.projections = Array4(nb_, nk_, ni_, no_);
        }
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
                skip_blanks_after_total();
                read_ion_rows(i, j, block, e);
                read_total_row(i, j, block, e);
            }
        if (lay_.phase) {
            skip_blanks_after_total();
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
        cur_.skip();
    } else if (j + 1 < nb_) {
        skip_gap("the blank line after the band");
    } else {
        skip_separator("the blank line after the band");  // the k-point block's closing follows
    }
}

void Reader::start_channel(Energy& e, bool orbitals) {
    e.file = file_;
    if (staged_) return;  // its arrays grow with what is read
    e.kpts.assign(nk_, 0.0);
    e.coord.assign(nk_, {0.0, 0.0, 0.0});
    e.weight.assign(nk_, 0.0);
    e.energy = zeros(nb_, nk_);
    e.occ = zeros(nb_, nk_);
    e.totDOS = zeros(nb_, nk_);
    e.DOS_elements = zeros(nb_, nk_, ni_);
    if (orbitals) e.DOS_orbitals = zeros(nb_, nk_, no_);
    if (orbitals && keep_projections_) e.projections = Array4(nb_, nk_, ni_, no_);
}

void Reader::read_kpoint_block(std::size_t i, Energy& e, const Energy* up,
                               std::vector<long>* kpoint_lines) {
    const long at = next_at();
    read_kpoint_line(i, e);
    if (up && !same_kpoint(e, *up, i)) fail(at, spin_down_kpoint_differs(i));
    if (kpoint_lines) kpoint_lines->push_back(at);
    skip_gap("the blank line after the k-point line");
    for (std::size_t j = 0; j < nb_; ++j) read_band(i, j, e);
    if (i + 1 < nk_) skip_gap("the blank line that closes the k-point block");
}

void Reader::finish_channel(Energy& e, std::size_t channel) {
    if (!staged_) return;
    Staging& st = staged_[channel];
    const std::size_t nk = e.kpts.size();
    // The numbers were taken k-point by k-point and band by band; the arrays hold them band
    // first. Each staged list is let go once it is in its array.
    auto bands = [&](std::vector<double>& from) {
        Array2 a = zeros(nb_, nk);
        for (std::size_t i = 0; i < nk; ++i)
            for (std::size_t j = 0; j < nb_; ++j) a(j, i) = from[i * nb_ + j];
        std::vector<double>().swap(from);
        return a;
    };
    auto columns = [&](std::vector<double>& from, std::size_t n) {
        Array3 a = zeros(nb_, nk, n);
        if (n > 0)
            for (std::size_t i = 0; i < nk; ++i)
                for (std::size_t j = 0; j < nb_; ++j)
                    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>((i * nb_ + j) * n), n,
                                &a(j, i, 0));
        std::vector<double>().swap(from);
        return a;
    };
    e.energy = bands(st.energy);
    e.occ = bands(st.occ);
    e.totDOS = bands(st.tot);
    if (lay_.noncollinear) e.mz_total = bands(st.mz);
    e.DOS_elements = columns(st.elements, ni_);
    e.DOS_orbitals = columns(st.orbitals, no_);
    if (keep_projections_) {
        e.projections = Array4(nb_, nk, ni_, no_);
        const std::size_t row = ni_ * no_;
        for (std::size_t i = 0; i < nk && row > 0; ++i)
            for (std::size_t j = 0; j < nb_; ++j)
                std::copy_n(
                    st.projections.begin() + static_cast<std::ptrdiff_t>((i * nb_ + j) * row), row,
                    &e.projections(j, i, 0, 0));
        std::vector<double>().swap(st.projections);
    }
}

// What follows the last band of a channel: blank lines, and the header of the next set of
// blocks (spin down) or the end of the file. The line that closes the last k-point block may
// hold text, as every separator may, unless it looks like a damaged header ("# of") or was
// cut short. The line of k-point Nk + 1 there starts blocks beyond the Nk the header
// announces: the file is read as if it ended before it. (Any other k-point line, such as the
// first of spin down after a damaged header, is refused.)
std::optional<Header> Reader::find_next_header(long& at, bool down_may_follow) {
    bool closing_line = true;
    for (;;) {
        at = next_at();
        auto line = take();
        if (!line) return std::nullopt;
        if (blank_line(*line)) continue;
        if (auto h = parse_header(*line)) return h;
        tokenize(*line, t_);
        long long number = 0;
        if (t_.count >= 2 && t_[0] == "k-point" && read_whole(t_[1], number) &&
            number == static_cast<long long>(nk_) + 1) {
            cut_at_ = at;
            return std::nullopt;
        }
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
    if (title->substr(0, 2) == "\x1f\x8b")
        fail(1,
             "is compressed with gzip (it starts with the bytes \\x1f\\x8b); expected a PROCAR "
             "file as VASP writes it");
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
    skip_gap("the blank line after the header");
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
    skip_gap("the blank line after the header");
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

}  // namespace orvalis::procar_detail
