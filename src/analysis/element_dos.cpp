/*
 * Collapses each state's per-ion projections into one number per species, after checking that the
 * counts fit the record.
 */
#include "analysis/element_dos.hpp"

#include "common/error.hpp"

namespace orvalis {

void element_DOS(Energy& e, const std::vector<int>& counts, const std::string& contcar_file) {
    long long total = 0;
    for (int c : counts) total += c;
    // Array3 indexing has no bounds check, so an excess count would read another state's numbers.
    if (total > static_cast<long long>(e.ni()))
        throw Error(contcar_file, 7,
                    "the ion counts add up to " + std::to_string(total) + " ions, but " + e.file +
                        " has " + std::to_string(e.ni()) + " ions");
    const std::size_t s_count = counts.size();
    e.DOS_element_new = Array3(e.nb(), e.nk(), s_count);
    for (std::size_t j = 0; j < e.nb(); ++j)
        for (std::size_t k = 0; k < e.nk(); ++k) {
            // Runs on across the species: counts {2, 1} give species 0 ions 0 and 1, species 1 ion
            // 2.
            std::size_t ion = 0;
            for (std::size_t s = 0; s < s_count; ++s) {
                double sum = 0.0;
                for (int c = 0; c < counts[s]; ++c, ++ion) sum += e.DOS_elements(j, k, ion);
                e.DOS_element_new(j, k, s) = sum;
            }
        }
}

}  // namespace orvalis
