#pragma once
// The four pictures of the colour legend of projection-coloured bands: "rgb_triangle.png"
// (three species or orbital columns) and the bars "rg_line.png", "rb_line.png",
// "gb_line.png" (two of them, by the two-colour scheme).
#include <memory>
#include <string>

#include "figure/raster_image.hpp"

namespace orvalis {

// Reads the picture `name` from the working directory, as users may replace it there; where it
// is missing or not a readable PNG, from the share folder of the installed program
// (installed_data_folder()); else returns the copy built into the program, so a figure never
// fails for want of a legend picture. Throws orvalis::Error only for a name that is
// none of the four.
std::shared_ptr<const figure::RasterImage> legend_picture(const std::string& name);

// The copy built into the program alone (the working directory is not looked at).
std::shared_ptr<const figure::RasterImage> built_in_legend_picture(const std::string& name);

}  // namespace orvalis
