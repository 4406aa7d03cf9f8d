#pragma once
// Joining a folder and a file name, the one way every reader and writer of a calculation folder
// does it.
#include <string>
#include <string_view>

namespace orvalis {

// "run" + "KPOINTS" gives "run/KPOINTS", "run/" + "KPOINTS" gives "run/KPOINTS", and an empty
// folder (the working directory) gives "KPOINTS" itself, never "/KPOINTS".
std::string join_path(std::string_view folder, std::string_view name);

// The last component of a folder path, trailing slashes ignored: "/data/Si_band/" gives
// "Si_band", "/" gives "/".
std::string last_path_component(std::string_view path);

// The folder where an installed Orvalis keeps the pictures it shares between its programs (the
// icon and the legend pictures): share/orvalis of the prefix the running executable was
// installed into, so "/usr/bin/orvalis" gives "/usr/share/orvalis". Symbolic links to the
// executable are followed. Empty when the executable's own path cannot be read. The folder need
// not exist (a program run from its build folder has none).
const std::string& installed_data_folder();

}  // namespace orvalis
