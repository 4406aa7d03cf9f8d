#include "cli/options.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "common/paths.hpp"
#include "common/text_file.hpp"
#include "session/output_names.hpp"
#include "session/working_directory.hpp"

namespace orvalis::cli {

std::set<std::string> operator+(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

const std::set<std::string> window_options = {"--emin", "--emax", "--eres"};

const char* const window_options_help =
    "  --emin E        min. Energy / eV (default -5)\n"
    "  --emax E        max. Energy / eV (default 5)\n"
    "  --eres E        Energy resolution / eV (default 0.05)\n";

EnergyWindow energy_window(const Args& args) {
    EnergyWindow w;
    w.min_energy = args.value_or("--emin", w.min_energy);
    w.max_energy = args.value_or("--emax", w.max_energy);
    w.resolution = args.value_or("--eres", w.resolution);
    return w;
}

const std::set<std::string> view_options = {"--kaxis", "--dos-mode", "--sigma", "--spin",
                                            "--project"};

const char* const view_options_help =
    "  --kaxis counts|distance\n"
    "                  k-axis spaced by the k-point counts, or by the true reciprocal distance\n"
    "                  along the path (default from the settings: counts)\n"
    "  --dos-mode histogram|smeared\n"
    "                  the DOS as histograms, or smeared by Gaussians in states per eV\n"
    "                  (default from the settings: histogram)\n"
    "  --sigma S       width of the Gaussians in eV (default from the settings: 0.05)\n"
    "  --spin both|up|down\n"
    "                  the spin channels of a spin-polarised run (default both)\n"
    "  --project GROUPS\n"
    "                  projection groups, separated by commas, each WHO[.WHAT]: WHO a species\n"
    "                  (Mo) or ion numbers from 1 (#1, #2-4), WHAT s, p, d, f or lm columns\n"
    "                  of the PROCAR header (dz2, px, x2-y2), joined with +; without WHAT\n"
    "                  every column (\"Mo.d,S.p\", \"Mo.dz2,Mo.dxy+x2-y2,#3\"). The DOS has one\n"
    "                  curve or column per group after the total (default from the settings:\n"
    "                  none)\n";

std::string word_option(const Args& args, const std::string& option, const std::string& fallback,
                        const std::vector<std::string>& words) {
    const std::string word = args.value_or(option, fallback);
    if (std::find(words.begin(), words.end(), word) != words.end()) return word;
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i)
        list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    throw UsageError(option + " takes " + list + ", not '" + word + "'");
}

PlotRequest plot_request(const Args& args) {
    PlotRequest r;
    r.window = energy_window(args);
    r.spin = word_option(args, "--spin", "both", {"both", "up", "down"});
    if (args.has("--kaxis")) r.kaxis = word_option(args, "--kaxis", "", kaxis_options());
    if (args.has("--dos-mode"))
        r.dos_mode = word_option(args, "--dos-mode", "", dos_mode_options());
    if (auto sigma = args.value("--sigma")) r.sigma = *sigma;
    if (auto project = args.value("--project")) r.project = *project;
    return r;
}

PlotSettings working_directory_plot_settings() {
    const StoredSettings stored = working_directory_settings();
    if (!stored.problem.empty()) std::cerr << "warning: " << stored.problem << "\n";
    return settings_at_start(stored);
}

int for_each_folder(const std::vector<std::string>& folders, const std::string& out,
                    const std::function<void(const std::string&, const std::string&)>& each) {
    if (folders.size() == 1) {
        each(folders.front(), out);
        return 0;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(out, ec))
        throw Error(out, 0,
                    "is not a folder; with several calculation folders --out names the "
                    "folder the outputs go into");
    // Names that cannot collide, settled before anything is written.
    const std::vector<std::string> names =
        output_names(folders, std::filesystem::current_path().string());
    int status = 0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string& folder = folders[i];
        try {
            each(folder, join_path(out, names[i]));
        } catch (const FolderRefused& e) {
            std::cerr << "error: " << e.detailed_message() << "\n";
            status = 1;
        } catch (const std::exception& e) {
            std::cerr << "error: " << e.what() << "\n";
            status = 1;
        }
    }
    return status;
}

const std::set<std::string> lattice_options = {
    "--lattice", "--a", "--b", "--c", "--alpha", "--beta", "--gamma", "--points", "--skip"};

const char* const lattice_options_help =
    "  --lattice L     crystal-system label as the KPOINTS dialog offers it\n"
    "                  (\"Cubic, face-centered, cF\") or its Pearson symbol (cP, cF, cI,\n"
    "                  hP, hR, tP, tI, oP, oS, oF, oI, mP, mS, aP); default aP\n"
    "  --a --b --c     lattice lengths in Angstrom (default 1)\n"
    "  --alpha --beta --gamma\n"
    "                  lattice angles in degrees (default 90)\n"
    "  --points N      k-points of the shortest ticked segment (\"Minimum # of points\",\n"
    "                  default 10)\n"
    "  --skip I,J,...  untick the segments at these 1-based positions of the path\n";

LatticeListing lattice_listing(const Args& args) {
    LatticeEntries entries;
    if (auto lattice = args.value("--lattice"))
        entries.label = crystal_label_named(*lattice, "--lattice");
    const char* options[lattice_entry_count] = {"--a",    "--b",     "--c",     "--alpha",
                                                "--beta", "--gamma", "--points"};
    for (std::size_t i = 0; i < lattice_entry_count; ++i) {
        entries.names[i] = options[i];
        entries.texts[i] = args.value_or(options[i], entries.texts[i]);
    }
    LatticeListing listing = list_lattice(entries);
    if (auto skip = args.value("--skip")) {
        std::string text = *skip;
        for (char& ch : text)
            if (ch == ',') ch = ' ';
        std::vector<long long> positions;
        for (auto token : split_tokens(text)) positions.push_back(require_whole(token, "--skip"));
        untick_segments(listing, positions, "--skip");
    }
    return listing;
}

}  // namespace orvalis::cli
