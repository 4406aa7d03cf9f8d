// The defaults file "~default.json" as the main window reads it at start and on File > New,
// and as "Save as Default" writes it back.
//
// Properties checked for every input:
// - reading never throws; a file that is not sound gives the built-in value for each wrong
//   key and a message naming the file;
// - sizes read are finite (and positive where the figure needs it), the band colour lies in
//   [0, 1], the swatch text is #rrggbb;
// - the settings read write out as one line of pure ASCII without a final line break, and
//   that text reads back without any problem to the very same settings.
#include <cmath>
#include <cstring>

#include "bandplot/plot_settings.hpp"
#include "common/error.hpp"
#include "fuzz_support.hpp"

using namespace orvalis;
using orvalis::fuzz::MemFile;

namespace {

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same(const PlotSettings& a, const PlotSettings& b) {
    FUZZ_CHECK(a.font == b.font && a.color_2plot == b.color_2plot, "font or scheme changed");
    for (const auto& k : number_settings())
        FUZZ_CHECK(same_double(a.*k.member, b.*k.member), "%s: %.17g became %.17g", k.key,
                   a.*k.member, b.*k.member);
    for (const auto& k : switch_settings())
        FUZZ_CHECK(a.*k.member == b.*k.member, "%s changed", k.key);
    for (int c = 0; c < 3; ++c)
        FUZZ_CHECK(same_double(a.color[c], b.color[c]), "colour %d: %.17g became %.17g", c,
                   a.color[c], b.color[c]);
    FUZZ_CHECK(a.color_whole == b.color_whole, "whole colour flag changed");
    FUZZ_CHECK(a.color_hex == b.color_hex, "swatch text changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemFile file(orvalis::fuzz::as_text(data, size));
    const StoredSettings read = read_defaults_file(file.path());
    const PlotSettings& s = read.settings;
    if (!read.problem.empty())
        FUZZ_CHECK(read.problem.find(file.path()) != std::string::npos,
                   "the message does not name the file: %s", read.problem.c_str());
    for (const auto& k : number_settings()) FUZZ_CHECK(std::isfinite(s.*k.member), "%s", k.key);
    for (double c : s.color) FUZZ_CHECK(c >= 0 && c <= 1, "colour component %g", c);
    FUZZ_CHECK(s.color_hex.size() == 7 && s.color_hex[0] == '#', "swatch \"%s\"",
               s.color_hex.c_str());

    const std::string text = defaults_file_text(s);
    for (char c : text)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f,
                   "byte 0x%02x in the written file", static_cast<unsigned char>(c));
    MemFile written(text);
    const StoredSettings back = read_defaults_file(written.path());
    FUZZ_CHECK(back.problem.empty(), "the written file reads back with a problem: %s\n%s",
               back.problem.c_str(), text.c_str());
    FUZZ_CHECK(back.use_font && back.use_color_2plot, "written font or scheme not recognised");
    expect_same(s, back.settings);
    return 0;
}
