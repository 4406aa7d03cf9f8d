/*
 * Answers every question about output formats from one constant table, whether asked by id, by
 * file extension or by chooser entry. Chooser entries are built and recognised by the same
 * "(*.ext)" pattern, so a change to it must be made in both functions. Results point into the
 * table, which lasts as long as the program.
 */
#include "figure/figure_formats.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <vector>

#include "common/word_list.hpp"
#include "figure/render.hpp"

namespace orvalis::figure {

namespace {

constexpr std::array<FigureFormat, 4> formats{{
    {FileFormat::png, ".png", "Portable Network Graphics", false, nullptr},
    {FileFormat::pdf, ".pdf", "PDF", true, &pdf_bytes},
    {FileFormat::eps, ".eps", "Encapsulated Postscript", true, &eps_bytes},
    {FileFormat::svg, ".svg", "Scalable Vector Graphics", true, &svg_bytes},
}};

}  // namespace

std::span<const FigureFormat> figure_formats() { return formats; }

const FigureFormat& figure_format(FileFormat id) {
    // The search result is dereferenced directly, so each FileFormat value must have its row in
    // the table.
    return *std::find_if(formats.begin(), formats.end(),
                         [id](const FigureFormat& f) { return f.id == id; });
}

const FigureFormat* figure_format_of(std::string_view path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The parameter is an unsigned char because std::tolower is undefined for the negative values
    // a plain char may hold.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const FigureFormat& f : formats)
        if (f.extension == ext) return &f;
    return nullptr;
}

std::string figure_extensions_text() {
    std::vector<std::string> extensions;
    for (const FigureFormat& f : formats) extensions.emplace_back(f.extension);
    return join_words(extensions);
}

}  // namespace orvalis::figure

namespace orvalis::figure {

std::string figure_file_filter() {
    std::string out;
    for (const FigureFormat& f : formats) {
        if (!out.empty()) out += ";;";
        out += std::string(f.description) + " (*" + std::string(f.extension) + ")";
    }
    return out;
}

const FigureFormat* figure_format_of_filter(std::string_view filter) {
    // Only the bracketed pattern is compared, so the description in front of it may differ.
    for (const FigureFormat& f : formats)
        if (filter.find("(*" + std::string(f.extension) + ")") != std::string_view::npos) return &f;
    return nullptr;
}

}  // namespace orvalis::figure
