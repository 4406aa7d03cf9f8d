#include "analysis/csv_export.hpp"

#include "common/atomic_file.hpp"
#include "common/number_format.hpp"

namespace orvalis {

std::string dos_csv_text(const LoadResult& r) {
    std::string out = "Energy / eV, Total DOS";
    for (const auto& name : r.group_names) out += " , " + name + " ";
    for (const auto& name : r.species) out += " , " + name + " ";
    for (std::size_t o = 0; o < r.orbital_DOS.size(); ++o)
        out += " , " + (o < r.DOS.orbital_names.size() ? r.DOS.orbital_names[o]
                                                       : "column " + std::to_string(o + 1));
    out += "\n";
    const auto& grid = r.DOS.energy_DOS;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        out += shortest_repr(grid[i]);
        out += ", ";
        out += shortest_repr(r.DOS.totDOS_DOS[i]);
        for (const auto& g : r.group_DOS) {
            out += " , ";
            out += shortest_repr(g[i]);
        }
        for (const auto& p : r.partial_DOS) {
            out += " , ";
            out += shortest_repr(p[i]);
        }
        for (const auto& o : r.orbital_DOS) {
            out += " , ";
            out += shortest_repr(o[i]);
            out += " ";
        }
        out += "\n";
    }
    return out;
}

std::string band_csv_text(const LoadResult& r) {
    std::string out = "ticks, k-points, Energy / eV \n";
    const auto& kpts = r.Band.kpts;
    const std::size_t nk = kpts.size();
    const std::size_t labels = std::min(r.ticks.size(), r.distance.size());
    std::size_t c = 0;
    for (std::size_t k = 0; k < nk; ++k) {
        if (c < labels) {
            if (k + 1 < nk) {
                if (r.distance[c] < kpts[k + 1]) out += r.ticks[c++];
            } else {
                out += r.ticks[c];
            }
        }
        out += " , ";
        out += shortest_repr(kpts[k]);
        for (std::size_t b = 0; b < r.Band.nb(); ++b) {
            out += " , ";
            out += shortest_repr(r.Band.energy(b, k));
            out += " ";
        }
        out += "\n";
    }
    return out;
}

std::array<std::string, 2> add_csv_files(AtomicFileGroup& files, const LoadResult& r,
                                         const std::string& name, const std::string& suffix) {
    std::array<std::string, 2> paths{name + "_DOS" + suffix + ".csv",
                                     name + "_Band" + suffix + ".csv"};
    files.write(paths[0], dos_csv_text(r));
    files.write(paths[1], band_csv_text(r));
    return paths;
}

std::array<std::string, 2> write_csv_files(const LoadResult& r, const std::string& name,
                                           const std::string& suffix) {
    AtomicFileGroup files;
    const auto paths = add_csv_files(files, r, name, suffix);
    files.commit();
    return paths;
}

}  // namespace orvalis
