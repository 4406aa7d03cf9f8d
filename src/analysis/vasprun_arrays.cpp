// The numeric arrays of vasprun.xml: their dimensions, fields and nested sets checked against the
// counts read before them, and their rows stored: the band energies, the projections (with
// their sums per ion, column and state) and the total and partial DOS.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "analysis/big_array.hpp"
#include "analysis/packed_rows.hpp"
#include "analysis/vasprun_parser.hpp"

namespace orvalis::vasprun_detail {

namespace {

// Each numeric array: its tag in messages and the dimensions its <array> must name, in order
// (indexed by Kind).
struct KindInfo {
    const char* tag;
    std::vector<std::string> dims;
};

const KindInfo& kind_info(Kind k) {
    static const KindInfo kinds[] = {
        {"<eigenvalues>", {"band", "kpoint", "spin"}},
        {"<projected>", {"ion", "band", "kpoint", "spin"}},
        {"<total> of <dos>", {"gridpoints", "spin"}},
        {"<partial> of <dos>", {"gridpoints", "spin", "ion"}},
    };
    return kinds[static_cast<std::size_t>(k)];
}

}  // namespace

const char* kind_tag(Kind k) { return kind_info(k).tag; }

std::string VasprunParser::level_name(int level) const {
    // The sets of level L hold the dimension dims[D - 1 - L]; a set of level L >= 1 stands for
    // one value of dimension dims[D - L].
    const int d = static_cast<int>(a_.dims.size());
    return a_.dims[static_cast<std::size_t>(d - level)];
}

// "spin 1, kpoint 3" for the sets open now.
std::string VasprunParser::set_path() const {
    std::string s;
    for (int l = 1; l <= a_.depth; ++l)
        s += (s.empty() ? "" : ", ") + level_name(l) + " " +
             std::to_string(a_.index[static_cast<std::size_t>(l)] + 1);
    return s.empty() ? std::string("the outermost <set>") : "the <set> of " + s;
}

void VasprunParser::array_start(Kind kind, long line) {
    a_ = ArrayRead{};
    a_.kind = kind;
    a_.line = line;
    if (kind == Kind::eigenvalues) {
        // A later <eigenvalues> (of a later ionic step) replaces the earlier one, with the
        // projections read for it.
        have_eigenvalues_ = false;
        eigenvalues_line_ = line;
        result.channels.clear();
        result.projected = false;
        eig_energy_.clear();
        eig_occ_.clear();
    }
}

void VasprunParser::begin_arrays(long line) {
    const std::vector<std::string>* want = &kind_info(a_.kind).dims;
    if (a_.dims != *want) {
        std::string w, f;
        for (const auto& d : *want) w += (w.empty() ? "" : ", ") + d;
        for (const auto& d : a_.dims) f += (f.empty() ? "" : ", ") + d;
        fail(line, std::string("expected the dimensions ") + w + " in the <array> of " +
                       kind_tag(a_.kind) + " (line " + std::to_string(a_.line) + "), found " +
                       (f.empty() ? std::string("none") : f));
    }
    auto fields_text = [&] {
        std::string f;
        for (const auto& d : a_.fields) f += (f.empty() ? "" : " ") + d;
        return f.empty() ? std::string("none") : "\"" + f + "\"";
    };
    a_.size.fill(0);
    a_.limit.fill(0);
    a_.limit[0] = 1 << 20;  // the outermost set: any number of spins or ions, checked at its end
    switch (a_.kind) {
        case Kind::eigenvalues:
            if (a_.fields.size() < 2 || a_.fields[0] != "eigene" || a_.fields[1] != "occ")
                fail(line,
                     "expected the fields \"eigene occ\" in the <array> of <eigenvalues>, "
                     "found " +
                         fields_text());
            if (!have_kpoints_) fail(line, "expected <kpoints> before <eigenvalues>, found none");
            a_.limit[0] = 2;
            a_.size[1] = a_.limit[1] = result.kpoints.coords.size();
            break;
        case Kind::projected: {
            if (!have_eigenvalues_)
                fail(line, "expected <eigenvalues> before <projected>, found none");
            if (!have_atominfo_) fail(line, "expected <atominfo> before <projected>, found none");
            if (a_.fields.empty())
                fail(line,
                     "expected the orbital columns (<field>) in the <array> of "
                     "<projected>, found none");
            no_ = a_.fields.size();
            // Spin sets: those of the band energies, or the four components (total, mx, my,
            // mz) of a non-collinear run, which has one set of band energies.
            const bool may_be_nc = nspin_ == 1 && noncollinear_param_.value_or(true);
            a_.limit[0] = nspin_ == 2 ? 2 : may_be_nc ? 4 : 1;
            if (nspin_ == 2 || !noncollinear_param_.value_or(true)) a_.size[0] = nspin_;
            if (nspin_ == 1 && noncollinear_param_.value_or(false)) a_.size[0] = 4;
            a_.size[1] = a_.limit[1] = nk_;
            a_.size[2] = a_.limit[2] = nb_;
            a_.size[3] = a_.limit[3] = ni_;
            check_room(static_cast<double>(a_.size[0] != 0 ? a_.size[0] : 1) *
                           static_cast<double>(nk_) * static_cast<double>(nb_) *
                           static_cast<double>(ni_),
                       "<projected>", line);
            keep_projections_ = options_.projections;
            projected_channels_.clear();
            projected_channels_.resize(nspin_);
            for (Energy& e : projected_channels_) {
                e.DOS_elements = zero_array(nb_, nk_, ni_);
                e.DOS_orbitals = zero_array(nb_, nk_, no_);
                e.totDOS = zero_array(nb_, nk_);
                if (keep_projections_) e.projections = Projections::packed(nb_, nk_, ni_, no_);
                e.orbital_names = a_.fields;
            }
            break;
        }
        case Kind::dos_total:
            if (a_.fields != std::vector<std::string>{"energy", "total", "integrated"})
                fail(line,
                     "expected the fields \"energy total integrated\" in the <array> of "
                     "the total DOS, found " +
                         fields_text());
            a_.limit[0] = 2;
            dos_->total.clear();
            dos_->integrated.clear();
            dos_energy_.clear();
            break;
        case Kind::dos_partial: {
            if (a_.fields.size() < 2 || a_.fields[0] != "energy")
                fail(line,
                     "expected the fields \"energy\" and the orbital columns in the <array> "
                     "of the partial DOS, found " +
                         fields_text());
            if (dos_->total.empty())
                fail(line, "expected the total DOS (<total>) before <partial>, found none");
            if (!have_atominfo_) fail(line, "expected <atominfo> before <dos>, found none");
            const std::size_t spins = dos_->total.size(), points = dos_->energy.size();
            check_room(
                static_cast<double>(spins) * static_cast<double>(ni_) * static_cast<double>(points),
                "the partial DOS", line);
            a_.size[0] = a_.limit[0] = ni_;
            a_.limit[1] = spins == 2 ? 2 : 4;
            if (spins == 2) a_.size[1] = 2;
            a_.size[2] = a_.limit[2] = points;
            dos_->orbital_names.assign(a_.fields.begin() + 1, a_.fields.end());
            dos_->partial.clear();
            for (std::size_t sp = 0; sp < spins; ++sp)
                dos_->partial.push_back(Projections::packed(ni_, 1, points, a_.fields.size() - 1));
            break;
        }
    }
}

// Counts that promise more rows than the file can hold are refused before memory is taken for
// them: a row of numbers takes at least 8 bytes of text ("<r>0</r>").
void VasprunParser::check_room(double rows, const char* block, long line) const {
    if (rows * 8.0 > text_bound_)
        fail(line, std::string("expected a file large enough for the rows of ") + block + " (" +
                       std::to_string(static_cast<long long>(rows)) +
                       " by the counts read before it), found a file of " +
                       std::to_string(static_cast<long long>(file_bytes_)) + " bytes");
}

void VasprunParser::array_set_start(long line) {
    if (!a_.started) {
        a_.started = true;
        begin_arrays(line);
    }
    const int level = a_.depth + 1;
    if (level > a_.row_level())
        fail(line, std::string("expected the rows (<r>) of ") + set_path() + " of " +
                       kind_tag(a_.kind) + ", found a further <set>");
    if (level == 0) {
        if (a_.count[0] != 0 || a_.index[0] != 0)
            fail(line, std::string("expected one outermost <set> in the <array> of ") +
                           kind_tag(a_.kind) + ", found another");
        a_.index[0] = 1;  // the outermost set was met
    } else {
        const auto parent = static_cast<std::size_t>(level - 1);
        const std::size_t idx = a_.count[parent]++;
        const std::size_t lim = a_.limit[parent];
        if (lim != 0 && idx >= lim)
            fail(line, "expected " + std::to_string(lim) + " " + level_name(level) + " sets in " +
                           set_path() + " of " + kind_tag(a_.kind) + ", found more");
        a_.index[static_cast<std::size_t>(level)] = idx;
    }
    a_.count[static_cast<std::size_t>(level)] = 0;
    a_.depth = level;
}

void VasprunParser::array_set_end(long line) {
    const auto level = static_cast<std::size_t>(a_.depth);
    const std::size_t c = a_.count[level];
    const std::size_t want = a_.size[level];
    const bool rows = a_.depth == a_.row_level();
    const std::string what = rows ? a_.dims[0] + " rows (<r>)" : level_name(a_.depth + 1) + " sets";
    if (c == 0)
        fail(line, "expected " + what + " in " + set_path() + " of " + kind_tag(a_.kind) +
                       ", found none");
    if (want != 0 && c != want)
        fail(line, "expected " + std::to_string(want) + " " + what + " in " + set_path() + " of " +
                       kind_tag(a_.kind) + ", found " + std::to_string(c));
    a_.size[level] = c;
    --a_.depth;
}

namespace {

// Row `part` of the `parts` rows of state `state` of `p` (`n` numbers `v`, and `packed` as read
// from their text (packed_rows.hpp), else nullptr) kept: packed while every number of the block
// is a whole number of ten-thousandths (the rows of a state gathered, then kept when the last is
// in), else as doubles: at the first number that is not, `all_to_doubles` turns every store of
// the block into doubles, and this state's rows read before this one follow.
// A row that was not packed where it was read (a number of it not written "-d.dddd"): packed
// into `gather` when its numbers are whole numbers of ten-thousandths all the same (gives its
// length), else `all_to_doubles` turns every store of the block into doubles and this state's
// rows read before this one follow (gives nothing). Kept out of keep_row's way: rare.
template <class AllToDoubles>
[[gnu::noinline]] std::optional<std::size_t> pack_here(Projections& p, StateGather& gather,
                                                       std::size_t state, std::size_t part,
                                                       std::size_t parts, const double* v,
                                                       std::size_t n, AllToDoubles all_to_doubles) {
    gather.codes.resize(n);
    std::size_t c = 0;
    while (c < n && Projections::encode(v[c], gather.codes[c])) ++c;
    std::uint8_t* to = gather.bytes.data() + gather.size;
    if (c == n) return static_cast<std::size_t>(packed::pack(gather.codes.data(), n, to) - to);
    all_to_doubles();
    double* out = p.doubles.data() + state * parts * n;
    const std::uint8_t* q = gather.bytes.data();
    const std::uint8_t* const end = q + gather.size;
    for (std::size_t g = 0; g < part; ++g)
        q = packed::unpack(q, end, n, [&](std::size_t i, std::int32_t code) {
            out[g * n + i] = Projections::decode(code);
        });
    return std::nullopt;
}

template <class AllToDoubles>
void keep_row(Projections& p, StateGather& gather, std::size_t state, std::size_t part,
              std::size_t parts, const double* v, const std::uint8_t* packed,
              std::size_t packed_length, std::size_t n, AllToDoubles all_to_doubles) {
    if (p.is_packed()) [[likely]] {
        if (part == 0) {
            gather.bytes.resize(parts * packed::largest(n) + 32);
            gather.size = 0;
            gather.nonzero = false;
        }
        if (packed) [[likely]] {
            // A row of a few numbers is copied as 32 bytes, without a call: both buffers have
            // room beyond it.
            std::uint8_t* to = gather.bytes.data() + gather.size;
            if (packed_length <= 32) [[likely]]
                std::memcpy(to, packed, 32);
            else
                std::memcpy(to, packed, packed_length);
        } else if (const auto length =
                       pack_here(p, gather, state, part, parts, v, n, all_to_doubles)) {
            packed_length = *length;
        }
        if (p.is_packed()) [[likely]] {
            gather.size += packed_length;
            gather.nonzero = gather.nonzero || packed::any_nonzero(n, packed_length);
            if (part + 1 == parts)
                p.set_state_packed(state, gather.bytes.data(), gather.size, gather.nonzero);
            return;
        }
    }
    std::memcpy(p.doubles.data() + (state * parts + part) * n, v, n * sizeof(double));
}

}  // namespace

// The fault of a row that is not where its array's sets are, one too many, or of other than
// the fields' count of numbers (kept out of array_row, which runs for every row of the file).
void VasprunParser::row_fault(long line, std::size_t r, std::size_t n) const {
    const int rl = a_.row_level();
    if (a_.depth != rl)
        fail(line, std::string("expected a <set> in ") + set_path() + " of " + kind_tag(a_.kind) +
                       ", found a row (<r>)");
    const auto level = static_cast<std::size_t>(rl);
    if (a_.limit[level] != 0 && r >= a_.limit[level])
        fail(line, "expected " + std::to_string(a_.limit[level]) + " " + a_.dims[0] +
                       " rows (<r>) in " + set_path() + " of " + kind_tag(a_.kind) +
                       ", found more");
    std::string f;
    for (const auto& d : a_.fields) f += (f.empty() ? "" : " ") + d;
    fail(line, "expected " + std::to_string(a_.fields.size()) + " numbers (" + f + ") in row " +
                   std::to_string(r + 1) + " of " + set_path() + " of " + kind_tag(a_.kind) +
                   ", found " + std::to_string(n));
}

void VasprunParser::array_row(const double* v, std::size_t n, long line, const std::uint8_t* packed,
                              std::size_t packed_length) {
    const int rl = a_.row_level();
    if (a_.depth != rl) [[unlikely]]
        row_fault(line, 0, n);
    const auto level = static_cast<std::size_t>(rl);
    const std::size_t r = a_.count[level]++;
    if ((a_.limit[level] != 0 && r >= a_.limit[level]) || n != a_.fields.size()) [[unlikely]]
        row_fault(line, r, n);
    switch (a_.kind) {
        case Kind::eigenvalues:
            eig_energy_.push_back(v[0]);
            eig_occ_.push_back(v[1]);
            break;
        case Kind::projected: {
            const std::size_t s = a_.index[1], k = a_.index[2], b = a_.index[3];
            double sum = 0;
            if (s == 0 || (s == 1 && nspin_ == 2)) [[likely]] {
                Energy& e = projected_channels_[s];
                double* orb = &e.DOS_orbitals.data[(b * nk_ + k) * no_];
                for (std::size_t c = 0; c < n; ++c) {
                    orb[c] += v[c];
                    sum += v[c];
                }
                e.DOS_elements.data[(b * nk_ + k) * ni_ + r] = sum;
                e.totDOS.data[b * nk_ + k] += sum;
                if (keep_projections_)
                    keep_row(e.projections, state_rows_, b * nk_ + k, r, ni_, v, packed,
                             packed_length, n, [this] {
                                 for (Energy& c : projected_channels_) c.projections.to_doubles();
                             });
            } else if (s == 3) {
                Energy& e = projected_channels_[0];
                if (e.mz_total.data.empty()) e.mz_total = zero_array(nb_, nk_);
                for (std::size_t c = 0; c < n; ++c) sum += v[c];
                e.mz_total.data[b * nk_ + k] += sum;
            }
            break;
        }
        case Kind::dos_total: {
            const std::size_t s = a_.index[1];
            if (dos_->total.size() <= s) {
                dos_->total.resize(s + 1);
                dos_->integrated.resize(s + 1);
                dos_energy_.resize(s + 1);
            }
            dos_energy_[s].push_back(v[0]);
            dos_->total[s].push_back(v[1]);
            dos_->integrated[s].push_back(v[2]);
            break;
        }
        case Kind::dos_partial: {
            const std::size_t i = a_.index[1], s = a_.index[2];
            if (s < dos_->partial.size())
                keep_row(dos_->partial[s], dos_rows_, i, r, a_.size[2], v + 1, nullptr, 0, n - 1,
                         [this] {
                             for (Projections& p : dos_->partial) p.to_doubles();
                         });
            break;
        }
    }
}

void VasprunParser::array_end(long line) {
    if (!a_.started)
        fail(line, std::string("expected the <set> of the <array> of ") + kind_tag(a_.kind) +
                       ", found none");
    if (a_.index[0] == 0 || a_.depth != -1)
        fail(line, std::string("expected the sets of the <array> of ") + kind_tag(a_.kind) +
                       " to be closed");
    switch (a_.kind) {
        case Kind::eigenvalues:
            eigenvalues_done(line);
            break;
        case Kind::projected:
            projected_done(line);
            break;
        case Kind::dos_total: {
            for (std::size_t s = 1; s < dos_energy_.size(); ++s)
                if (dos_energy_[s] != dos_energy_[0])
                    fail(line,
                         "expected the same energy grid in both spin sets of the total "
                         "DOS, found another in spin " +
                             std::to_string(s + 1));
            dos_->energy = dos_energy_.empty() ? std::vector<double>() : dos_energy_[0];
            break;
        }
        case Kind::dos_partial: {
            const std::size_t spins = a_.size[1];
            if (dos_->total.size() == 1 && spins != 1 && spins != 4)
                fail(line,
                     "expected 1 spin set per ion in the partial DOS (or 4, the "
                     "components of a non-collinear run), found " +
                         std::to_string(spins));
            dos_->noncollinear = spins == 4;
            break;
        }
    }
}

void VasprunParser::eigenvalues_done(long line) {
    nspin_ = a_.size[0];
    nk_ = a_.size[1];
    nb_ = a_.size[2];
    (void)line;
    result.channels.assign(nspin_, Energy{});
    for (std::size_t s = 0; s < nspin_; ++s) {
        Energy& e = result.channels[s];
        e.file = file_;
        e.kpts.resize(nk_);
        for (std::size_t k = 0; k < nk_; ++k) e.kpts[k] = static_cast<double>(k + 1);
        e.coord = result.kpoints.coords;
        e.weight = result.kpoints.weights;
        e.energy = Array2(nb_, nk_);
        e.occ = Array2(nb_, nk_);
        for (std::size_t k = 0; k < nk_; ++k)
            for (std::size_t b = 0; b < nb_; ++b) {
                const std::size_t at = (s * nk_ + k) * nb_ + b;
                e.energy(b, k) = eig_energy_[at];
                e.occ(b, k) = eig_occ_[at];
            }
        // Plain bands until projections are read: every state counts whole.
        e.totDOS = Array2(nb_, nk_);
        std::fill(e.totDOS.data.begin(), e.totDOS.data.end(), 1.0);
        e.DOS_elements = Array3(nb_, nk_, 0);
        e.DOS_orbitals = Array3(nb_, nk_, 0);
    }
    std::vector<double>().swap(eig_energy_);
    std::vector<double>().swap(eig_occ_);
    have_eigenvalues_ = true;
    result.noncollinear = nspin_ == 1 && noncollinear_param_.value_or(false);
}

void VasprunParser::projected_done(long line) {
    const std::size_t spins = a_.size[0];
    if (nspin_ == 1 && spins != 1 && spins != 4)
        fail(line,
             "expected 1 spin set in <projected> (or 4, the components of a non-collinear "
             "run), found " +
                 std::to_string(spins));
    result.noncollinear = spins == 4;
    for (std::size_t s = 0; s < nspin_; ++s) {
        Energy& e = result.channels[s];
        Energy& p = projected_channels_[s];
        e.totDOS = std::move(p.totDOS);
        e.DOS_elements = std::move(p.DOS_elements);
        e.DOS_orbitals = std::move(p.DOS_orbitals);
        e.orbital_names = std::move(p.orbital_names);
        e.projections = std::move(p.projections);
        e.mz_total = std::move(p.mz_total);
    }
    projected_channels_.clear();
    result.projected = true;
}

void VasprunParser::dos_done(long line) {
    (void)line;
    if (dos_->total.empty()) {
        dos_.reset();  // a <dos> without densities: only its Fermi energy is kept
        return;
    }
    result.dos = std::move(*dos_);
    dos_.reset();
}

}  // namespace orvalis::vasprun_detail
