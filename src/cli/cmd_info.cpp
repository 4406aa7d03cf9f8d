#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "analysis/contcar.hpp"
#include "analysis/load_pipeline.hpp"
#include "cli/args.hpp"
#include "cli/commands.hpp"
#include "common/number_format.hpp"

namespace orvalis::cli {

namespace {

const char* kInfoUsage =
    "usage: orvalis-cli info FOLDER [--emin E] [--emax E] [--eres E] [--json]\n"
    "\n"
    "Loads a calculation folder (CONTCAR, KPOINTS, POINTS.json, PROCAR_band, PROCAR_DOS) as the\n"
    "Load button does and prints what it found: species, counts of k-points, bands, ions and\n"
    "orbital columns, the band edges of both runs (eV, before the shift), and the k-axis ticks.\n"
    "\n"
    "  --emin E   min. Energy / eV (default -5)\n"
    "  --emax E   max. Energy / eV (default 5)\n"
    "  --eres E   Energy resolution / eV (default 0.05)\n"
    "  --json     print one JSON object instead of readable lines\n";

std::string json_text(const std::string& s) { return nlohmann::json(s).dump(); }

template <class T, class F>
std::string json_list(const std::vector<T>& v, F item) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + item(v[i]);
    return out + "]";
}

std::string folder_path(const std::string& folder, const char* name) {
    return folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + name;
}

int info_body(const Argv& argv) {
    Args args = parse_args(argv, {"--emin", "--emax", "--eres"}, {"--json"});
    if (args.positional.size() != 1) throw UsageError("expected one calculation folder");
    const std::string folder = args.positional[0];
    const auto species = read_species_names(folder_path(folder, "CONTCAR"));
    const LoadResult r =
        load_electronic_properties(folder, species, args.value_or("--emin", "-5"),
                                   args.value_or("--emax", "5"), args.value_or("--eres", "0.05"));
    auto real = [](double v) { return shortest_repr(v); };

    if (args.has("--json")) {
        std::ostringstream o;
        o << "{\"species\": " << json_list(r.species, json_text) << ", \"species_counts\": "
          << json_list(r.species_counts, [](int c) { return std::to_string(c); })
          << ", \"kpoints_band\": " << r.Band.nk() << ", \"kpoints_dos\": " << r.DOS.nk()
          << ", \"bands\": " << r.Band.nb() << ", \"ions\": " << r.Band.ni()
          << ", \"orbital_columns\": " << r.Band.no()
          << ", \"orbital_names\": " << json_list(r.Band.orbital_names, json_text)
          << ", \"vbm\": " << real(r.vbm) << ", \"cbm\": " << real(r.cbm)
          << ", \"gap\": " << real(r.gap) << ", \"band_vbm\": " << real(r.band_vbm)
          << ", \"band_cbm\": " << real(r.band_cbm) << ", \"band_gap\": " << real(r.band_gap)
          << ", \"ticks\": " << json_list(r.ticks, json_text)
          << ", \"distance\": " << json_list(r.distance, real) << "}\n";
        std::cout << o.str();
        return 0;
    }
    std::ostringstream o;
    o << "folder:          " << folder << "\n";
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
    record("PROCAR_band:     ", r.Band);
    record("PROCAR_DOS:      ", r.DOS);
    o << "DOS run edges:   VBM " << real(r.vbm) << " eV, CBM " << real(r.cbm) << " eV, gap "
      << real(r.gap) << " eV (the VBM is the zero of the figure)\n";
    o << "band run edges:  VBM " << real(r.band_vbm) << " eV, CBM " << real(r.band_cbm)
      << " eV, gap " << real(r.band_gap) << " eV\n";
    o << "DOS window:      " << r.Energy_DOS.size() << " bins from " << r.list_energy[0] << " to "
      << r.list_energy[1] << " eV in steps of " << r.list_energy[2] << " eV\n";
    o << "k-axis ticks:   ";
    for (std::size_t t = 0; t < r.ticks.size(); ++t)
        o << " " << r.ticks[t] << " at " << real(r.distance[t]);
    o << "\n";
    std::cout << o.str();
    return 0;
}

}  // namespace

int cmd_info(const Argv& args) { return run_command(kInfoUsage, args, info_body); }

}  // namespace orvalis::cli
