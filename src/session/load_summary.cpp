#include "session/load_summary.hpp"

#include <cmath>

#include "common/number_format.hpp"
#include "common/word_list.hpp"

namespace orvalis {

std::string plain_label(const std::string& tick) {
    static const std::pair<const char*, const char*> greek[] = {
        {"\\Gamma", "Γ"}, {"\\Sigma", "Σ"}, {"\\Delta", "Δ"}, {"\\Lambda", "Λ"},
        {"\\mid", "|"},   {"\\Pi", "Π"},    {"\\Theta", "Θ"}, {"\\Omega", "Ω"}};
    std::string out;
    for (std::size_t i = 0; i < tick.size();) {
        bool replaced = false;
        for (const auto& [tex, text] : greek) {
            const std::string t = tex;
            if (tick.compare(i, t.size(), t) == 0) {
                out += text;
                i += t.size();
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        const char c = tick[i++];
        if (c != '$' && c != '{' && c != '}' && c != '_' && c != ' ' && c != '\\') out += c;
    }
    return out;
}

namespace {

void consider(const LoadResult& channel, int spin, std::optional<EdgePlace>& vbm,
              std::optional<EdgePlace>& cbm, double zero) {
    const Energy& b = channel.Band;
    for (std::size_t j = 0; j < b.nb(); ++j)
        for (std::size_t k = 0; k < b.nk(); ++k) {
            const double e = b.energy(j, k) + zero;  // back to the file's energies
            EdgePlace p{e, k, j, spin, k < b.kpts.size() ? b.kpts[k] : 0.0, {}};
            if (b.occ(j, k) > 0.01) {
                if (!vbm || e > vbm->energy) vbm = p;
            } else if (!cbm || e < cbm->energy) {
                cbm = p;
            }
        }
}

// The tick at the k-point `k`: read on the true-distance axis where there is one, since on the
// counted axis of Orvalis' own files a segment's first k-point lies one step past its tick.
std::string label_at(const LoadResult& load, std::size_t k, double& position) {
    const BandAxis axis = load.true_distance_axis
                              ? *load.true_distance_axis
                              : BandAxis{load.ticks, load.distance, load.Band.kpts, load.breaks};
    if (k >= axis.positions.size()) return {};
    const double at = axis.positions[k];
    if (!load.true_distance_axis) position = at;
    for (std::size_t t = 0; t < axis.ticks.size() && t < axis.distance.size(); ++t)
        if (std::abs(axis.distance[t] - at) <= 1e-9) return axis.ticks[t];
    return {};
}

std::string fixed3(double v) { return fixed_decimals(v, 3); }

std::string place_text(const LoadResult& load, const EdgePlace& p) {
    std::string out = fixed3(p.energy) + " eV at ";
    out += p.label.empty() ? "k = " + fixed3(p.position) : plain_label(p.label);
    if (load.spins == 2) out += p.spin == 0 ? " (spin up)" : " (spin down)";
    return out;
}

}  // namespace

bool is_spin_down_channel(const LoadResult& load) { return load.spins == 2 && !load.spin_down; }

LoadSummary summarize_load(const LoadResult& load) {
    LoadSummary s;
    // A Load holds spin up with spin down beside it; the spin-down channel on its own is
    // summarised as that channel, with its own edges.
    // The energies are relative to the zero of the Load (the VBM of the DOS run by default).
    const double zero = load.origin.zero == "vbm" ? load.vbm : load.origin.zero_energy;
    consider(load, is_spin_down_channel(load) ? 1 : 0, s.vbm, s.cbm, zero);
    if (load.spin_down) consider(*load.spin_down, 1, s.vbm, s.cbm, zero);
    for (auto* p : {&s.vbm, &s.cbm})
        if (*p) (*p)->label = label_at(load, (*p)->kpoint, (*p)->position);
    s.direct = s.vbm && s.cbm && s.vbm->kpoint == s.cbm->kpoint;
    s.kpath_source = kpath_source_name(load.kpath_source);
    return s;
}

std::string summary_line(const LoadResult& load) {
    const LoadSummary s = summarize_load(load);
    std::string out;
    if (s.vbm && s.cbm) {
        const double gap = s.cbm->energy - s.vbm->energy;
        // A metal is named so, whatever its band edges say.
        out = load.origin.metal ? std::string("metal")
              : gap > 0 ? "Band gap " + fixed3(gap) + " eV, " + (s.direct ? "direct" : "indirect")
                        : "No band gap (metallic: an empty state lies below the highest occupied "
                          "one)";
        out += ": VBM " + place_text(load, *s.vbm) + ", CBM " + place_text(load, *s.cbm);
    } else {
        out = "No band gap: the band run has no " + std::string(s.vbm ? "empty" : "occupied") +
              " state";
    }
    if (is_spin_down_channel(load))
        out += "; spin-down channel";
    else
        out += "; " + std::to_string(load.spins) +
               (load.spins == 1 ? " spin channel" : " spin channels");
    if (load.noncollinear) out += " (non-collinear: total block read)";
    if (!load.run_differences.empty()) {
        // "orbital columns: PROCAR_DOS has ..." names "orbital columns".
        std::vector<std::string> what;
        for (const std::string& text : load.run_differences)
            what.push_back(text.substr(0, text.find(':')));
        out += "; the band and DOS runs differ in " + join_words(what, "and");
    }
    if (load.kpath_source == KpathSource::none)
        out += "; no k-path given: the k-points in file order";
    else
        out += "; ticks from " + s.kpath_source;
    return out;
}

}  // namespace orvalis
