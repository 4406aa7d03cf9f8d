/*
 * Keeps the descriptions of the command-line options in one table and answers flag lookups, help
 * printing and word checks from its rows. The rows are built once, on the first use of
 * option_table(), by three small builders that fill in what each kind of option has and leave its
 * other fields empty. options_help finds each row through option_row, puts in the default and lays
 * the text out in two columns. Callers see the rows only as const, so a default, a word list or a
 * help text is changed in make_table.
 */
#include "session/option_table.hpp"

#include <algorithm>
#include <stdexcept>

#include "bandplot/plot_settings.hpp"
#include "common/error.hpp"
#include "kpath/lattice_listing.hpp"
#include "session/defaults.hpp"

namespace orvalis {

namespace {

// The fields are filled by position, here and in the two builders below, so they must keep the
// order in which OptionRow declares them. A number row has neither a key nor a word list.
OptionRow number(std::string flag, std::string value, std::string keyword, std::string caption,
                 std::string fallback, std::string help) {
    return OptionRow{std::move(flag),    std::move(value),   "", std::move(keyword),
                     std::move(caption), OptionKind::number, {}, std::move(fallback),
                     std::move(help)};
}

// `key` is given only for --kaxis, --dos-mode and --panels. Their fallback is empty because the
// default comes from the settings, as their help says.
OptionRow words(std::string flag, std::string key, std::string keyword, std::string caption,
                std::vector<std::string> allowed, std::string fallback, std::string help) {
    std::string value;
    // Joins the words into the placeholder shown after the flag: {"columns", "tidy"} gives
    // "columns|tidy". This has to come before the return statement, which moves `allowed` away.
    for (const auto& w : allowed) value += (value.empty() ? "" : "|") + w;
    return OptionRow{std::move(flag),    std::move(value),    std::move(key),
                     std::move(keyword), std::move(caption),  OptionKind::words,
                     std::move(allowed), std::move(fallback), std::move(help)};
}

// Takes the kind from the caller, since it serves whole numbers (--dpi, --points), a real number
// (--sigma) and free text alike. The caption stays empty; make_table sets it afterwards for the
// rows that need one.
OptionRow text(std::string flag, std::string value, OptionKind kind, std::string keyword,
               std::string fallback, std::string help) {
    return OptionRow{std::move(flag),     std::move(value), "", std::move(keyword), "", kind, {},
                     std::move(fallback), std::move(help)};
}

// The flag must belong to one of the rows, spelled exactly as there, because the result of the
// search is dereferenced without a test. The reference is good only until `rows` grows or moves.
OptionRow& option_named(std::vector<OptionRow>& rows, const std::string& flag) {
    return *std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.flag == flag; });
}

std::vector<OptionRow> make_table() {
    // The KPOINTS dialog's entries as they start.
    const LatticeEntries lattice;
    // A row with an empty fallback must not use {default} in its help, or the printed sentence
    // would have a gap where the value belongs. A row may stand for several flags: "--a --b --c"
    // is a single flag string, and its default is the first of the three lengths, as the angles'
    // default is the first angle.
    std::vector<OptionRow> rows{
        // The energy window of Load.
        number("--emin", "E", "emin", "min. Energy / eV", defaults::min_energy,
               "min. Energy / eV (default {default})"),
        number("--emax", "E", "emax", "max. Energy / eV", defaults::max_energy,
               "max. Energy / eV (default {default})"),
        number("--eres", "E", "eres", "Energy resolution / eV", defaults::energy_resolution,
               "Energy resolution / eV (default {default})"),
        // The numbers.
        words("--csv-layout", "", "csv_layout", "", {"columns", "tidy"}, "columns",
              "NAME_Band.csv with one line per k-point and a column per band\n"
              "(default: {default}), or tidy: one line per band and k-point with the\n"
              "columns k,label,band,spin,energy"),
        // The figure.
        words("--format", "", "format", "", {"png", "pdf", "eps", "svg"}, "png",
              "with several folders: png, pdf, eps or svg (default {default})"),
        text("--dpi", "N", OptionKind::whole, "dpi", defaults::dpi,
             "dots per inch, a whole number from 10 to 2400 (default {default})"),
        text("--ymax", "D|auto", OptionKind::text, "ymax", defaults::max_dos,
             "maximum DOS (default {default}); auto: 1.1 x the largest DOS in the window"),
        words("--dos", "", "dos", "", {"total", "elemental", "orbital"}, "total",
              "the DOS curves: total only, per species, per orbital column (default\n"
              "{default})"),
        words("--bands", "", "bands", "", {"plain", "elemental", "orbital", "project", "fat"},
              "plain",
              "plain bands, or coloured by their projections on 2 or 3 species or\n"
              "2 or 3 orbital columns, or on the 2 or 3 groups of --project; fat:\n"
              "each group of --project as a translucent band around the lines, as\n"
              "wide as its projection (default {default})"),
        text("--size", "W H", OptionKind::text, "size", "12 8",
             "the figure's width and height in inches (default {default})"),
        // How the k-axis and the DOS are shown, and which spin channels.
        words("--kaxis", "kaxis", "kaxis", "k-axis", kaxis_options(), "",
              "k-axis spaced by the k-point counts, or by the true reciprocal distance\n"
              "along the path (default from the settings: counts)"),
        words("--dos-mode", "dos_mode", "dos_mode", "DOS", dos_mode_options(), "",
              "the DOS as histograms, smeared by Gaussians in states per eV, or as\n"
              "VASP computed it (vasprun.xml or DOSCAR of the DOS run)\n"
              "(default from the settings: histogram)"),
        text("--sigma", "S", OptionKind::number, "sigma", "",
             "width of the Gaussians in eV (default from the settings: 0.05)"),
        words("--spin", "", "spin", "", {"both", "up", "down"}, "both",
              "the spin channels of a spin-polarised run (default {default})"),
        text("--project", "GROUPS", OptionKind::text, "project", "",
             "projection groups, separated by commas, each WHO[.WHAT]: WHO a species\n"
             "(Mo) or ion numbers from 1 (#1, #2-4), WHAT s, p, d, f or lm columns\n"
             "of the PROCAR header (dz2, px, x2-y2), joined with +; without WHAT\n"
             "every column (\"Mo.d,S.p\", \"Mo.dz2,Mo.dxy+x2-y2,#3\"). The DOS has one\n"
             "curve or column per group after the total (default from the settings:\n"
             "none)"),
        words("--panels", "panels", "panels", "Panels", panels_options(), "",
              "both panels, the bands only or the DOS only (default from the\n"
              "settings: both)"),
        // Where a folder as VASP leaves it takes its DOS and its zero of energy from.
        text("--dos-folder", "DIR", OptionKind::text, "dos_folder", "",
             "the folder of the DOS run (default: FOLDER itself)"),
        words("--zero", "", "zero", "", {"vbm", "efermi"}, "vbm",
              "the zero of energy: the VBM of the DOS run, or its Fermi energy\n"
              "(default {default})"),
        // The KPOINTS dialog's menu, entries and segment checkboxes.
        text("--lattice", "L", OptionKind::text, "lattice", "aP",
             "crystal-system label as the KPOINTS dialog offers it\n"
             "(\"Cubic, face-centered, cF\") or its Pearson symbol (cP, cF, cI,\n"
             "hP, hR, tP, tI, oP, oS, oF, oI, mP, mS, aP); default {default}"),
        number("--a --b --c", "", "a", "", lattice.texts[0],
               "lattice lengths in Angstrom (default {default})"),
        number("--alpha --beta --gamma", "", "alpha", "", lattice.texts[3],
               "lattice angles in degrees (default {default})"),
        text("--points", "N", OptionKind::whole, "points", lattice.texts[6],
             "k-points of the shortest ticked segment (\"Minimum # of points\",\n"
             "default {default})"),
        text("--skip", "I,J,...", OptionKind::text, "skip", "",
             "untick the segments at these 1-based positions of the path"),
        // A k-path from the symmetry of a structure file.
        text("--structure", "FILE", OptionKind::text, "structure", "",
             "take the lattice and its parameters from the symmetry of a structure\n"
             "file (POSCAR or CONTCAR, VASP 4 or 5, or vasprun.xml) instead of\n"
             "--lattice and the six parameters"),
        number("--symprec", "S", "symprec", "", "0.01",
               "tolerance of the symmetry search in Angstrom (default {default})"),
        number("--density", "N", "density", "", "",
               "space the k-points of each segment by its true length, N k-points per\n"
               "1/Angstrom, instead of by --points"),
    };
    // The joined words would make the head "  --format png|pdf|eps|svg", 26 characters and too
    // wide for the flag column of options_help; with "F" it is 12 and the help stays on the same
    // line. The accepted words are untouched, so chosen_word still checks against all four.
    option_named(rows, "--format").value = "F";
    option_named(rows, "--ymax").caption = "maximum DOS";
    option_named(rows, "--dpi").caption = "dpi";
    return rows;
}

// The help text with its default put in.
std::string help_text(const OptionRow& row) {
    // Works on a copy, so the row in the shared table keeps its placeholder.
    std::string help = row.help;
    // Only the first {default} is replaced, so a help text can hold one at most; 9 is the length
    // of the placeholder. A text without it is returned as it stands.
    if (auto at = help.find("{default}"); at != std::string::npos)
        help.replace(at, 9, row.fallback);
    return help;
}

}  // namespace

const std::vector<OptionRow>& option_table() {
    // Built on the first call and kept until the program ends, which is why option_row can hand
    // out references into it.
    static const std::vector<OptionRow> table = make_table();
    return table;
}

// Compares the whole flag string: "--a --b --c" finds its row, while "--a" alone finds none.
const OptionRow& option_row(const std::string& flag) {
    for (const auto& row : option_table())
        if (row.flag == flag) return row;
    // An unknown flag here is a mistake in the calling code rather than in what a user typed,
    // hence std::logic_error and not orvalis::Error.
    throw std::logic_error("no option " + flag);
}

// Prints the rows in the order of `flags`, not of the table, so a caller can show a selection of
// options. Every flag must be in the table, else option_row throws.
std::string options_help(const std::vector<std::string>& flags) {
    constexpr std::size_t column = 18;
    const std::string indent(column, ' ');
    std::string out;
    for (const auto& flag : flags) {
        const OptionRow& row = option_row(flag);
        std::string head = "  " + row.flag + (row.value.empty() ? "" : " " + row.value);
        // A head shorter than 18 characters is padded and the help follows on its line: "  --emin
        // E" has 10 and gets 8 spaces. From 18 on no gap would be left, so the help starts on the
        // next line, as for "  --csv-layout columns|tidy" with 27.
        if (head.size() < column)
            head.resize(column, ' ');
        else
            head += "\n" + indent;
        std::string help = help_text(row);
        // Indents each further line of the help to the same column. The search goes on just behind
        // the newline already handled; the inserted indent holds only spaces, so no line is
        // indented twice.
        for (auto at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, indent);
        out += head + help + "\n";
    }
    return out;
}

// Accepts a word only when it matches exactly, upper and lower case included. `name` is what the
// error calls the entry: with "--spin" and the text "left" the message begins `--spin: "left" is
// none of`. It is meant for rows made by words(); the others have an empty list, and any text
// would be refused.
std::string chosen_word(const OptionRow& row, const std::string& text, const std::string& name) {
    if (std::find(row.words.begin(), row.words.end(), text) != row.words.end()) return text;
    throw Error(name + ": \"" + text + "\" is none of " + join_words(row.words));
}

}  // namespace orvalis
