// CONTCAR as Open File and the Load read it: the species names of line 6 and the ion counts
// of line 7, and the sums of ions per species that the counts drive.
//
// Properties checked for every input:
// - each reader returns or throws orvalis::Error naming the file; nothing else escapes;
// - species names are non-empty words without blanks, and not all of them whole numbers;
// - ion counts are at least 0; summing a record's ions by them either fills one column per
//   species or is refused with orvalis::Error when they ask for more ions than the record has.
#include <string_view>

#include "analysis/contcar.hpp"
#include "analysis/element_dos.hpp"
#include "common/error.hpp"
#include "common/number_parse.hpp"
#include "fuzz_support.hpp"

using namespace orvalis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvalis::fuzz::MemFile file(orvalis::fuzz::as_text(data, size));
    try {
        const auto names = read_species_names(file.path());
        FUZZ_CHECK(!names.empty(), "no species names");
        bool all_numbers = true;
        for (const auto& n : names) {
            FUZZ_CHECK(!n.empty(), "an empty species name");
            FUZZ_CHECK(n.find_first_of(std::string_view(" \t\r\n\f\v")) == std::string::npos,
                       "a blank inside the species name \"%s\"", n.c_str());
            all_numbers = all_numbers && parse_whole(n).has_value();
        }
        FUZZ_CHECK(!all_numbers, "ion counts taken for species names");
    } catch (const Error& e) {
        FUZZ_CHECK(e.file() == file.path(), "the message does not name the file: %s", e.what());
    }
    try {
        const auto counts = read_species_counts(file.path());
        FUZZ_CHECK(!counts.empty(), "no ion counts");
        long long total = 0;
        for (int c : counts) {
            FUZZ_CHECK(c >= 0, "negative ion count %d", c);
            total += c;
        }
        // A small record of 4 ions, 2 bands and 3 k-points, every projection 1.
        Energy e;
        e.file = "PROCAR";
        e.energy = Array2(2, 3);
        e.DOS_elements = Array3(2, 3, 4);
        for (double& v : e.DOS_elements.data) v = 1.0;
        try {
            element_DOS(e, counts, file.path());
            FUZZ_CHECK(total <= 4, "%lld ions summed from a record of 4", total);
            FUZZ_CHECK(e.DOS_element_new.n2 == counts.size(), "one column per species");
            for (std::size_t s = 0; s < counts.size(); ++s)
                FUZZ_CHECK(e.DOS_element_new(1, 2, s) == counts[s], "species sum");
        } catch (const Error&) {
            FUZZ_CHECK(total > 4, "ion counts adding up to %lld refused for 4 ions", total);
        }
    } catch (const Error& e) {
        FUZZ_CHECK(e.file() == file.path(), "the message does not name the file: %s", e.what());
    }
    return 0;
}
