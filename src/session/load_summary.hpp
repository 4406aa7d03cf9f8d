#pragma once
// What a researcher checks first after a Load, in one place for the main window's status line
// and orvalis-cli info: the band gap of the band run, direct or indirect, where its VBM and CBM
// lie on the path, how many spin channels were read and where the ticks came from.
#include <optional>
#include <string>

#include "analysis/load_pipeline.hpp"

namespace orvalis {

// A band edge of the band run: its energy (eV, before the shift) and where it lies.
struct EdgePlace {
    double energy = 0;
    std::size_t kpoint = 0;  // index among the drawn k-points
    std::size_t band = 0;
    int spin = 0;         // 0 up (or the only channel), 1 down
    double position = 0;  // on the k-axis, 0..1
    std::string label;    // the tick at that place ("$\Gamma$"), or "" between ticks
};

struct LoadSummary {
    std::optional<EdgePlace> vbm, cbm;  // of the band run over all channels; none when absent
    bool direct = false;                // VBM and CBM at the same k-point
    std::string kpath_source;           // "POINTS.json", "line-mode KPOINTS", "labelled KPOINTS"
};

// The edges of a Load over both of its spin channels; of the spin-down channel alone when
// `load` is that channel (LoadResult::spin_down of a Load, is_spin_down_channel).
LoadSummary summarize_load(const LoadResult& load);

// Whether `load` is the spin-down channel of a spin-polarised Load rather than the Load itself
// (which holds spin up and the spin-down channel beside it).
bool is_spin_down_channel(const LoadResult& load);

// One line: "Band gap 1.665 eV, indirect: VBM -0.733 eV at Γ, CBM 0.932 eV at K; 1 spin
// channel; ticks from POINTS.json". Energies before the shift, as the files give them.
std::string summary_line(const LoadResult& load);

// A tick label as plain text for a status line: "$\Gamma$" gives "Γ", "M$\mid$ R" gives "M|R".
std::string plain_label(const std::string& tick);

}  // namespace orvalis
