#pragma once
// The file formats a figure is written in. One table serves the writer (save_figure), the file
// choosers, the completion of typed file names and the command line.
#include <span>
#include <string>
#include <string_view>

namespace orvalis::figure {

class Figure;

enum class FileFormat { png, pdf, eps, svg };

struct FigureFormat {
    FileFormat id;
    std::string_view extension;    // lower case, with the dot: ".png"
    std::string_view description;  // for file choosers: "Portable Network Graphics"
    bool vector;  // drawn in points at the page size (PDF, EPS, SVG), or in pixels at a dpi
    // The bytes of the file drawn in one go (PDF, EPS, SVG); null for PNG, which is drawn in
    // strips at a dpi (png_bytes).
    std::string (*vector_bytes)(const Figure&);
};

// PNG, PDF, EPS and SVG, in the order file choosers offer them.
std::span<const FigureFormat> figure_formats();
const FigureFormat& figure_format(FileFormat id);

// The format that the extension of the file name `path` names, in any case ("fig.PDF"); null
// for any other extension (".ps", ".jpg") and for none.
const FigureFormat* figure_format_of(std::string_view path);

// ".png, .pdf, .eps or .svg", for messages.
std::string figure_extensions_text();

// The file types of a save-file chooser, one per format in table order:
// "Portable Network Graphics (*.png);;PDF (*.pdf);;...".
std::string figure_file_filter();

// The format of a file type of that list ("PDF (*.pdf)"); null for any other ("All files (*)").
const FigureFormat* figure_format_of_filter(std::string_view filter);

}  // namespace orvalis::figure
