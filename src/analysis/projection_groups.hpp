#pragma once
// Projections the researcher groups: "Mo.d,S.p" names, per group, some ions (a species or ion
// numbers) and some orbital columns (s, p, d, f or lm columns such as dz2, joined by "+"). A
// group's projection on a state is the sum of its ions' projections on its columns.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/energy.hpp"

namespace orvalis {

struct ProjectionGroup {
    std::string name;                  // as written, without surrounding spaces ("Mo.d")
    std::vector<std::size_t> ions;     // ion indices from 0, ascending, each once
    std::vector<std::size_t> columns;  // orbital column indices from 0, ascending, each once
    bool operator==(const ProjectionGroup&) const = default;
};

using ProjectionGroups = std::vector<ProjectionGroup>;

// Reads the groups of `text`: groups separated by commas, each WHO or WHO.WHAT, spaces around
// the parts ignored.
//   WHO   a species name of `species` (every ion of every block of that name: the ions are
//         grouped by species in the order of `counts`), or ion numbers from 1: "#3", "#2-4".
//   WHAT  "+"-joined parts, each an orbital column name as `orbital_names` (the PROCAR header)
//         gives it, or s, p, d, f for every column of that orbital (py, pz, px are p; dxy, dyz,
//         dz2, dxz and x2-y2 are d; fy3x2 ... fx3 are f). The d(x2-y2) column is named x2-y2,
//         dx2-y2 or, in older files, dx2; any of the three names finds it. Without WHAT, every
//         column.
// The number of ions is the sum of `counts`. Throws orvalis::Error naming the group and what is
// wrong: an empty group, a species or column that is not there (with those that are), an ion
// number outside 1 to the number of ions, a range running backwards, or text that is none of
// the forms above.
ProjectionGroups parse_projection_groups(std::string_view text,
                                         const std::vector<std::string>& species,
                                         const std::vector<int>& counts,
                                         const std::vector<std::string>& orbital_names);

// The orbital of an orbital column by its header name: 's', 'p', 'd' or 'f', or 0 for a name
// that is none of them.
char orbital_of_column(std::string_view name);

// Per band, k-point and group (Nb x Nk x G) the sum of the group's ions' projections on its
// columns, from the full projections (Nb x Nk x Ni x No) of `e`, in one pass over them. Throws
// orvalis::Error naming e.file when the record holds no full projections or a group names an
// ion or column beyond them.
Array3 group_projections(const Energy& e, const ProjectionGroups& groups);

}  // namespace orvalis
