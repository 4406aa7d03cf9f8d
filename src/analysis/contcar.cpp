#include "analysis/contcar.hpp"

#include <cmath>

#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "common/text_file.hpp"

namespace orvalis {

namespace {

std::string quoted(std::string_view line) { return "\"" + std::string(line) + "\""; }

// The numbers at the start of a line, up to `most`, stopping at the first other word.
std::vector<double> leading_numbers(std::string_view line, std::size_t most) {
    std::vector<double> out;
    for (auto w : split_tokens(line)) {
        if (out.size() == most) break;
        auto v = parse_real(w);
        if (!v) break;
        out.push_back(*v);
    }
    return out;
}

}  // namespace

LatticeVectors read_lattice_vectors(const std::string& contcar_path) {
    const std::string text = read_text_file(contcar_path);
    const auto lines = split_lines(text);
    if (lines.size() < 5)
        throw Error(contcar_path, 0,
                    "has " + std::to_string(lines.size()) +
                        " lines; the scale factor and the three lattice vectors are expected on "
                        "lines 2 to 5");
    const auto scale = leading_numbers(lines[1], 3);
    if (scale.empty())
        throw Error(contcar_path, 2,
                    "expected the scale factor (one number, a negative one being the cell "
                    "volume, or three numbers, one per Cartesian axis), found " +
                        quoted(lines[1]));
    LatticeVectors lv;
    for (int i = 0; i < 3; ++i) {
        const auto v = leading_numbers(lines[static_cast<std::size_t>(i) + 2], 3);
        if (v.size() < 3)
            throw Error(contcar_path, i + 3,
                        "expected lattice vector " + std::to_string(i + 1) +
                            " as three numbers, found " +
                            quoted(lines[static_cast<std::size_t>(i) + 2]));
        lv.a[i] = {v[0], v[1], v[2]};
    }
    // The test for a flat cell is relative to the lengths, so that it does not depend on the
    // unit; it also refuses a vector of length 0.
    auto flat = [](const Mat3& a) {
        double product = 1.0;
        for (const auto& r : a) product *= std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        const double v = std::abs(cell_volume(a));
        return !(product > 0.0) || !std::isfinite(product) || !(v > 1e-10 * product);
    };
    const char* no_volume =
        "the lattice vectors on lines 3 to 5 span no volume (one of them is zero or they lie "
        "in one plane)";
    if (flat(lv.a)) throw Error(contcar_path, 3, no_volume);
    if (scale.size() == 3) {
        for (double s : scale)
            if (!(s > 0.0))
                throw Error(
                    contcar_path, 2,
                    "three scale factors must each be greater than 0, found " + quoted(lines[1]));
        for (auto& row : lv.a)
            for (int c = 0; c < 3; ++c) row[c] *= scale[c];
        lv.scale = 1.0;
    } else {
        double s = scale[0];
        if (s == 0.0) throw Error(contcar_path, 2, "the scale factor is 0");
        // A negative number is the volume of the cell in cubic Angstrom.
        if (s < 0.0) s = std::cbrt(-s / std::abs(cell_volume(lv.a)));
        for (auto& row : lv.a)
            for (double& x : row) x *= s;
        lv.scale = s;
    }
    if (flat(lv.a)) throw Error(contcar_path, 2, no_volume);
    return lv;
}

std::vector<std::string> read_species_names(const std::string& contcar_path) {
    const std::string text = read_text_file(contcar_path);
    const auto lines = split_lines(text);
    if (lines.size() < 6)
        throw Error(contcar_path, 0,
                    "has " + std::to_string(lines.size()) +
                        " lines; the species names are expected on line 6");
    const auto words = split_tokens(lines[5]);
    if (words.empty())
        throw Error(contcar_path, 6, "expected the species names, found an empty line");
    std::vector<std::string> out;
    bool all_numbers = true;
    for (auto w : words) {
        // "Ta/b94d0231aa3": the name, then the hash of the potential VASP 6 adds.
        const auto slash = w.find('/');
        if (slash != std::string_view::npos && slash > 0) w = w.substr(0, slash);
        all_numbers = all_numbers && parse_whole(w).has_value();
        out.emplace_back(w);
    }
    if (all_numbers)
        throw Error(contcar_path, 6,
                    "holds ion counts instead of species names (an old-style POSCAR without a "
                    "species line); add a line with the species names above the counts");
    return out;
}

std::vector<int> read_species_counts(const std::string& contcar_path) {
    const std::string text = read_text_file(contcar_path);
    const auto lines = split_lines(text);
    if (lines.size() < 7)
        throw Error(contcar_path, 0,
                    "has " + std::to_string(lines.size()) +
                        " lines; the ion counts are expected on line 7");
    const auto words = split_tokens(lines[6]);
    if (words.empty())
        throw Error(contcar_path, 7,
                    "expected the number of ions of each species, found an empty line");
    std::vector<int> counts;
    for (auto w : words) {
        auto v = parse_whole(w);
        if (!v || *v < 0 || *v > 100000000)
            throw Error(contcar_path, 7,
                        "expected the number of ions of each species as whole numbers, found \"" +
                            std::string(w) + "\"");
        counts.push_back(static_cast<int>(*v));
    }
    return counts;
}

}  // namespace orvalis
