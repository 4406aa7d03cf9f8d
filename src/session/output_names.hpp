#pragma once
// The names under which the outputs of several calculation folders go into one folder.
#include <string>
#include <vector>

namespace orvalis {

// One name per folder, in order: the folder's path relative to the deepest folder that holds
// all of them, its components joined with "_". Folders laid out as material/band
// ("Si/band", "GaAs/band") give "Si_band" and "GaAs_band"; folders side by side
// ("runs/Si_band", "runs/GaAs_band") give their own names. Relative paths are taken from
// `working_directory`, and "." and ".." are resolved by the text of the path (links are not
// followed), so "." gives the working directory's own name. Throws orvalis::Error naming the
// folders before anything is written when two would give the same name (the same folder twice,
// or "a_b/c" beside "a/b_c"), or when a folder has no name ("/").
std::vector<std::string> output_names(const std::vector<std::string>& folders,
                                      const std::string& working_directory);

}  // namespace orvalis
