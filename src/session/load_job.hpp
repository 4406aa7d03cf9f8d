#pragma once
// A Load cut loose from the working session, so that it can run on another thread while the
// window goes on: the folder, its species and the energy window are copied in, and a cancel
// flag lets the window give up a Load it no longer wants. A cancelled Load ends at the next step
// of the pipeline and gives no result; the last completed Load stays as it was.
#include <atomic>
#include <string>
#include <vector>

#include "analysis/load_pipeline.hpp"
#include "common/error.hpp"
#include "session/calculation_folder.hpp"

namespace orvalis {

// What a cancelled Load throws out of run(); never shown as an error.
class LoadCancelled : public Error {
  public:
    LoadCancelled() : Error("the Load was cancelled") {}
};

// Set from any thread; the Load reads it between its steps.
class CancelFlag {
  public:
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // Throws LoadCancelled once cancel() was called.
    void check() const {
        if (cancelled()) throw LoadCancelled();
    }

  private:
    std::atomic<bool> cancelled_{false};
};

struct LoadJob {
    std::string folder;
    std::vector<std::string> species;
    EnergyTexts window;  // as typed; read by run()
    // The records keep their full projections, for projection groups.
    bool projections = false;
    // The DOS run's folder ("": the folder itself) and the zero of energy ("vbm" or "efermi").
    std::string dos_folder;
    std::string zero = "vbm";

    // The whole Load (load_folder). Throws orvalis::Error as load_folder does, and LoadCancelled
    // when `cancel` was set before the Load finished. Touches nothing but its own copies.
    LoadResult run(const CancelFlag* cancel = nullptr) const;
};

}  // namespace orvalis
