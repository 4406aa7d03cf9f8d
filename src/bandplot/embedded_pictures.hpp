#pragma once
// Pictures whose bytes are built into the program (generated from resources/*.png).
#include <cstddef>
#include <string_view>
#include <vector>

namespace orvalis {

struct EmbeddedPicture {
    std::string_view name;  // file name, "rg_line.png"
    const unsigned char* data;
    std::size_t size;
};

const std::vector<EmbeddedPicture>& embedded_pictures();

}  // namespace orvalis
