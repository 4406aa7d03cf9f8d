#include "session/load_job.hpp"

namespace orvalis {

LoadResult LoadJob::run(const CancelFlag* cancel) const {
    if (cancel) cancel->check();
    std::function<void()> between_steps;
    if (cancel) between_steps = [cancel] { cancel->check(); };
    LoadOptions options;
    options.projections = projections;
    options.dos_folder = dos_folder;
    options.zero = zero;
    return load_electronic_properties(folder, species, window.min_energy, window.max_energy,
                                      window.resolution, between_steps, options);
}

}  // namespace orvalis
