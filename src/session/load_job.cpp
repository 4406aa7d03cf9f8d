/*
 * Runs a Load from the job's own copies, reading the typed energy texts first, with cancellation
 * checked before and between the pipeline's steps.
 */
#include "session/load_job.hpp"

namespace orvalis {

LoadResult LoadJob::run(const CancelFlag* cancel) const {
    if (cancel) cancel->check();
    std::function<void()> between_steps;
    // Without a flag the function stays empty, as load_folder passes it.
    if (cancel) between_steps = [cancel] { cancel->check(); };
    LoadOptions options;
    options.projections = projections;
    options.dos_folder = dos_folder;
    options.zero = zero;
    LoadResult r = load_electronic_properties(folder, species, energy_window_of(window),
                                              between_steps, options);
    r.list_energy = window.texts();
    return r;
}

}  // namespace orvalis
