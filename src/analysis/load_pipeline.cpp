#include "analysis/load_pipeline.hpp"

#include "common/error.hpp"

namespace orvalis {

// Placeholder until the PROCAR reader lands.
LoadResult load_electronic_properties(const std::string& folder, const std::vector<std::string>&,
                                      const std::string&, const std::string&, const std::string&) {
    throw Error(folder, 0, "loading is not available in this build yet");
}

}  // namespace orvalis
