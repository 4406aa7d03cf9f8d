/*
 * Loads one calculation folder and prints what was found, as readable lines or as a JSON object.
 * run loads the folder into a LoadResult, and info_json or info_text turns that same result into
 * output without changing it. The two are written separately, so a new field has to be added to
 * both to show in both forms. Both leave out parts that do not apply, such as the spin edges of a
 * run with one spin channel.
 */
#include <iostream>
#include <sstream>

#include "cli/commands.hpp"
#include "cli/options.hpp"
#include "common/json_text.hpp"
#include "common/number_format.hpp"
#include "session/load_summary.hpp"

namespace orvalis::cli {

namespace {

const std::string usage =
    std::string(
        "usage: orvalis-cli info FOLDER [--emin E] [--emax E] [--eres E] [--dos-folder DIR]\n"
        "                        [--zero vbm|efermi] [--json]\n"
        "\n"
        "Loads a calculation folder (CONTCAR, KPOINTS, POINTS.json, PROCAR_band, PROCAR_DOS, or\n"
        "vasprun.xml, PROCAR, EIGENVAL and DOSCAR as VASP leaves them) as the\n"
        "Load button does and prints what it found: species, counts of k-points, bands, ions "
        "and\n"
        "orbital columns, the band edges of both runs (eV, before the shift), and the k-axis "
        "ticks.\n"
        "\n") +
    window_options_help() + load_options_help() +
    "  --json          print one JSON object instead of readable lines\n";

Json edges_json(const BandGap& g) { return Json{{"vbm", g.vbm}, {"cbm", g.cbm}, {"gap", g.gap}}; }

// The efermi entry is wrapped in Json on both sides because the conditional operator needs one
// type; a run without a Fermi energy gives null, so the key is present either way. Notes, run
// differences and spin edges are added further down only when there is something to tell, so
// readers of the output must allow for their absence.
Json info_json(const LoadResult& r) {
    Json j{{"species", r.species},
           {"species_counts", r.species_counts},
           {"kpoints_band", r.Band.nk()},
           {"kpoints_dos", r.DOS.nk()},
           {"bands", r.Band.nb()},
           {"ions", r.Band.ni()},
           {"orbital_columns", r.Band.no()},
           {"orbital_names", r.Band.orbital_names},
           {"vbm", r.vbm},
           {"cbm", r.cbm},
           {"gap", r.gap},
           {"band_vbm", r.band_vbm},
           {"band_cbm", r.band_cbm},
           {"band_gap", r.band_gap},
           {"ticks", r.ticks},
           {"distance", r.distance},
           {"spins", r.spins},
           {"noncollinear", r.noncollinear},
           {"kpath_source", kpath_source_name(r.kpath_source)},
           {"kpoints_band_file", r.kpoints_band_file},
           {"band_source", r.origin.band_source},
           {"dos_source", r.origin.dos_source},
           {"efermi", r.origin.efermi ? Json(*r.origin.efermi) : Json(nullptr)},
           {"zero", r.origin.zero},
           {"zero_energy", r.origin.zero_energy},
           {"metal", r.origin.metal}};
    if (!r.origin.notes.empty()) j["notes"] = r.origin.notes;
    // Present only when the two runs differ, so that the output of a folder of one run stays
    // as it was.
    if (!r.run_differences.empty()) j["run_differences"] = r.run_differences;
    // Index 0 is spin up and 1 is spin down, the order info_text relies on as well.
    if (r.spins == 2) {
        j["spin_edges"] =
            Json{{"up", edges_json(r.spin_edges[0])}, {"down", edges_json(r.spin_edges[1])}};
        j["band_spin_edges"] = Json{{"up", edges_json(r.band_spin_edges[0])},
                                    {"down", edges_json(r.band_spin_edges[1])}};
    }
    return j;
}

std::string info_text(const std::string& folder, const LoadResult& r) {
    auto real = [](double v) { return shortest_repr(v); };
    std::ostringstream o;
    // Labels are padded by hand to 17 characters so that the values line up. The species label
    // stops at 16, since each name below brings its own space.
    o << "folder:          " << shown_name(folder) << "\n";
    o << "species:        ";
    for (std::size_t s = 0; s < r.species.size(); ++s)
        o << " " << r.species[s] << " (" << r.species_counts[s] << ")";
    o << "\n";
    auto record = [&](const char* name, const Energy& e) {
        o << name << e.nk() << " k-points, " << e.nb() << " bands, " << e.ni() << " ions, "
          << e.no() << " orbital columns (";
        for (std::size_t c = 0; c < e.orbital_names.size(); ++c)
            o << (c ? " " : "") << e.orbital_names[c];
        o << ")\n";
    };
    // Pads a file name to the same 17 columns: "PROCAR_DOS:" has 11 characters and gets 6 spaces.
    // The test keeps the unsigned 17 - head.size() from wrapping round; a longer name gets one
    // space.
    auto padded = [](const std::string& name) {
        const std::string head = name + ":";
        return head.size() < 17 ? head + std::string(17 - head.size(), ' ') : head + " ";
    };
    // The temporary string lives until the call ends, so the pointer from c_str() stays valid
    // inside record.
    record(padded(r.origin.band_source).c_str(), r.Band);
    record(padded(r.origin.dos_source).c_str(), r.DOS);
    o << "read:            " << r.spins << (r.spins == 1 ? " spin channel" : " spin channels")
      << (r.noncollinear ? ", non-collinear (the total block of each band)" : "") << "; "
      << r.band_layout << "\n";
    for (const std::string& d : r.run_differences) o << "runs differ:     " << d << "\n";
    // Printed when the k-point count of the file differs from the number drawn: with 40 in the
    // file and 30 kept, the line says 30 of weight 0 drawn, of 40.
    if (r.kpoints_band_file != r.Band.nk())
        o << "band k-points:   " << r.Band.nk() << " of weight 0 drawn, of " << r.kpoints_band_file
          << " in " << r.origin.band_source << " (a hybrid-functional run)\n";
    o << "DOS run edges:   VBM " << real(r.vbm) << " eV, CBM " << real(r.cbm) << " eV, gap "
      << real(r.gap) << " eV"
      << (r.origin.zero == "vbm" ? " (the VBM is the zero of the figure)" : "") << "\n";
    o << "band run edges:  VBM " << real(r.band_vbm) << " eV, CBM " << real(r.band_cbm)
      << " eV, gap " << real(r.band_gap) << " eV\n";
    if (r.spins == 2) {
        const char* names[] = {"spin up:         ", "spin down:       "};
        for (int c = 0; c < 2; ++c)
            o << names[c] << "DOS run VBM " << real(r.spin_edges[c].vbm) << " eV, CBM "
              << real(r.spin_edges[c].cbm) << " eV; band run VBM " << real(r.band_spin_edges[c].vbm)
              << " eV, CBM " << real(r.band_spin_edges[c].cbm) << " eV\n";
    }
    // Orvalis' own files with the VBM as zero and no Fermi energy: the lines as they always were.
    const bool plain_own = r.origin.band_source == "PROCAR_band" &&
                           r.origin.dos_source == "PROCAR_DOS" && r.origin.zero == "vbm" &&
                           !r.origin.efermi && !r.origin.metal;
    // A Fermi energy, a metal, another zero or a source other than the two named above is enough
    // to bring these lines in; a missing Fermi energy is then spelled out as "none given".
    if (!plain_own) {
        o << "Fermi energy:    "
          << (r.origin.efermi ? real(*r.origin.efermi) + " eV" : std::string("none given")) << "\n";
        o << "zero of energy:  " << (r.origin.zero == "vbm" ? "VBM" : "Fermi energy") << " at "
          << real(r.origin.zero_energy) << " eV" << (r.origin.metal ? " (a metal)" : "") << "\n";
    }
    for (const std::string& n : r.origin.notes) o << "note:            " << n << "\n";
    o << "summary:         " << summary_line(r) << "\n";
    o << "DOS window:      " << r.Energy_DOS.size() << " bins from " << r.list_energy[0] << " to "
      << r.list_energy[1] << " eV in steps of " << r.list_energy[2] << " eV\n";
    o << "k-axis ticks:    from " << kpath_source_name(r.kpath_source) << ":";
    // ticks and distance are parallel lists: entry t of one belongs to entry t of the other.
    for (std::size_t t = 0; t < r.ticks.size(); ++t)
        o << " " << r.ticks[t] << " at " << real(r.distance[t]);
    o << "\n";
    return o.str();
}

int run(const Argv& argv) {
    Args args = parse_args(argv, window_options + load_options, {"--json"});
    if (args.positional.size() != 1) throw UsageError("expected one calculation folder");
    const std::string folder = args.positional[0];
    const LoadResult r = open_and_load(folder, energy_window(args), load_options_of(args));
    // The JSON text gets its line break here; info_text ends its last line itself.
    if (args.has("--json"))
        std::cout << json_text(info_json(r)) << "\n";
    else
        std::cout << info_text(folder, r);
    return 0;
}

}  // namespace

int cmd_info(const Argv& args) { return run_command(usage.c_str(), args, run); }

}  // namespace orvalis::cli
