/*
 * Turns rows of the option table into pybind11 keyword defaults and lays out the signature that
 * opens a docstring. def_with_signature passes the param_text of each argument, default included,
 * to signature_text, so the docstring and the binding show the same values. A separate function
 * hands the table's word lists to Python as a dict, built afresh on each call.
 */
#include "option_args.hpp"

#include <pybind11/stl.h>

#include <charconv>

#include "session/option_table.hpp"

namespace orvalis::python {

py::arg_v option_arg(const char* name, const std::string& flag) {
    const OptionRow& row = option_row(flag);
    const std::string& text = row.fallback;
    if (text.empty()) return py::arg(name) = py::none();
    if (row.kind == OptionKind::number || row.kind == OptionKind::whole) {
        long long whole = 0;
        const char* end = text.data() + text.size();
        // The whole text must be consumed to give an int: "-5" gives -5, while "0.05" stops at the
        // point and goes on to the float below.
        if (auto r = std::from_chars(text.data(), end, whole); r.ec == std::errc{} && r.ptr == end)
            return py::arg(name) = py::int_(whole);
        double value = 0;
        std::from_chars(text.data(), end, value);
        return py::arg(name) = py::float_(value);
    }
    return py::arg(name) = py::str(text);
}

void bind_options(py::module_& m) {
    m.def("_option_words", [] {
        py::dict out;
        for (const OptionRow& row : option_table())
            if (row.kind == OptionKind::words && !row.keyword.empty())
                out[py::str(row.keyword)] = py::cast(row.words);
        return out;
    });
}

std::string signature_text(const std::string& name, const std::vector<std::string>& params,
                           const std::string& returns) {
    const std::string indent(name.size() + 1, ' ');
    std::string out = name + "(";
    std::size_t column = out.size();
    for (std::size_t i = 0; i < params.size(); ++i) {
        const bool last = i + 1 == params.size();
        std::string piece = params[i] + (last ? ") -> " + returns : ",");
        if (i > 0) {
            // The piece counts with its comma or return type: at column 80 one of 7 characters
            // still fits and one of 8 wraps.
            if (column + 1 + piece.size() > 88) {
                out += "\n" + indent;
                column = indent.size();
            } else {
                out += " ";
                ++column;
            }
        }
        out += piece;
        column += piece.size();
    }
    if (params.empty()) out += ") -> " + returns;
    return out;
}

}  // namespace orvalis::python
