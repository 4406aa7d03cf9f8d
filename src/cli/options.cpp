/*
 * Reads parsed arguments into the values that the subcommands pass on: energy window, load
 * options, plot request and lattice listing. An option that is not given keeps the default of its
 * structure or of its row in the option table. word_option checks words against that table and
 * serves the other readers, while for_each_folder runs a command's work over its folders and turns
 * failures into an exit status.
 */
#include "cli/options.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "common/paths.hpp"
#include "common/text_file.hpp"
#include "session/option_table.hpp"
#include "session/output_names.hpp"
#include "session/working_directory.hpp"

namespace orvalis::cli {

// The first set is taken by value, so the callers' sets stay unchanged and sums can be chained.
// Both operands are std types, so argument-dependent lookup does not find this operator: code
// outside orvalis::cli has to name it.
std::set<std::string> operator+(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

const std::set<std::string> window_options = {"--emin", "--emax", "--eres"};

// Called while the usage strings of other files are initialised, when window_options may not be
// constructed yet; the names are therefore listed again and must be kept in step with the set.
std::string window_options_help() { return options_help({"--emin", "--emax", "--eres"}); }

// The values stay texts; nothing is parsed as a number here.
EnergyTexts energy_window(const Args& args) {
    EnergyTexts w;
    w.min_energy = args.value_or("--emin", w.min_energy);
    w.max_energy = args.value_or("--emax", w.max_energy);
    w.resolution = args.value_or("--eres", w.resolution);
    return w;
}

const std::set<std::string> load_options = {"--dos-folder", "--zero"};

std::string load_options_help() { return options_help({"--dos-folder", "--zero"}); }

LoadOptions load_options_of(const Args& args) {
    LoadOptions o;
    o.dos_folder = args.value_or("--dos-folder", "");
    o.zero = word_option(args, "--zero");
    return o;
}

const std::set<std::string> view_options = {"--kaxis", "--dos-mode", "--sigma", "--spin",
                                            "--project"};

std::string view_options_help() {
    return options_help({"--kaxis", "--dos-mode", "--sigma", "--spin", "--project"});
}

std::string word_option(const Args& args, const std::string& option) {
    const OptionRow& row = option_row(option);
    const std::string word = args.value_or(option, row.fallback);
    // The row's fallback passes through this check too, so it has to be one of the row's words.
    if (std::find(row.words.begin(), row.words.end(), word) != row.words.end()) return word;
    throw UsageError(option + " takes " + join_words(row.words) + ", not '" + word + "'");
}

PlotRequest plot_request(const Args& args) {
    PlotRequest r;
    r.window = energy_window(args);
    r.spin = word_option(args, "--spin");
    // --kaxis and --dos-mode are read only when given, so the defaults of PlotRequest hold; --spin
    // always takes a word, if need be the fallback of its row.
    if (args.has("--kaxis")) r.kaxis = word_option(args, "--kaxis");
    if (args.has("--dos-mode")) r.dos_mode = word_option(args, "--dos-mode");
    if (auto sigma = args.value("--sigma")) r.sigma = *sigma;
    r.load = load_options_of(args);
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
    // A single folder runs outside the try below, so its exception reaches run_command, which
    // picks the status and message.
    if (folders.size() == 1) {
        each(folders.front(), out);
        return 0;
    }
    std::error_code ec;
    // With the error code overload a path that cannot be examined counts as no folder instead of
    // throwing a filesystem error.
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
        // The try sits inside the loop so that one failure does not stop the rest: if the second
        // of three folders fails, the third is still done and the status is 1.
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

// These are row names of the help table, where the lengths share one row and the angles another,
// so they differ from the single options in lattice_options.
std::string lattice_options_help() {
    return options_help(
        {"--lattice", "--a --b --c", "--alpha --beta --gamma", "--points", "--skip"});
}

LatticeListing lattice_listing(const Args& args) {
    LatticeEntries entries;
    if (auto lattice = args.value("--lattice"))
        entries.label = crystal_label_named(*lattice, "--lattice");
    // The order must match the order of the texts in LatticeEntries, because both are filled by
    // index: 0 is --a, 3 is --alpha, 6 is --points.
    const char* options[lattice_entry_count] = {"--a",    "--b",     "--c",     "--alpha",
                                                "--beta", "--gamma", "--points"};
    for (std::size_t i = 0; i < lattice_entry_count; ++i) {
        entries.names[i] = options[i];
        entries.texts[i] = args.value_or(options[i], entries.texts[i]);
    }
    LatticeListing listing = list_lattice(entries);
    // Comes after list_lattice because the positions count segments of the path that it produced.
    untick_skipped(args, listing);
    return listing;
}

void untick_skipped(const Args& args, LatticeListing& listing) {
    auto skip = args.value("--skip");
    if (!skip) return;
    std::string text = *skip;
    for (char& ch : text)
        if (ch == ',') ch = ' ';
    std::vector<long long> positions;
    // All tokens are parsed before the listing is touched, so a token that is not a whole number
    // leaves every tick as it was. "2,4" gives the positions 2 and 4, passed on 1-based.
    for (auto token : split_tokens(text)) positions.push_back(require_whole(token, "--skip"));
    untick_segments(listing, positions, "--skip");
}

}  // namespace orvalis::cli
