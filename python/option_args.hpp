#pragma once
// Python's functions with the options orvalis-cli also takes: each keyword's default comes from
// its row of the option table, and the first paragraph of the docstring (the signature that
// orvalis/__init__.py gives inspect) is written from the same arguments, so that a default is
// written once for every front end.
#include <deque>
#include <string>
#include <utility>

#include "bindings.hpp"

namespace orvalis::python {

// The keyword `name` of the option `flag` ("--emin"), its default that of the table's row as
// Python writes it: a number for a number, a str for a word or text, None for a row without a
// default (the settings or the call decide). Throws std::logic_error for an unknown flag.
py::arg_v option_arg(const char* name, const std::string& flag);

// "name(folder, emin=-5, ...) -> returns", wrapped under its opening parenthesis before 88
// columns.
std::string signature_text(const std::string& name, const std::vector<std::string>& params,
                           const std::string& returns);

inline std::string param_text(const py::arg_v& a) {
    return std::string(a.name) + "=" + py::repr(a.value).cast<std::string>();
}
inline std::string param_text(const py::arg& a) { return a.name; }
inline std::string param_text(const py::kw_only&) { return "*"; }

// `_option_words`: {keyword: [words]} of every option that takes one of a list of words, so
// that the type stubs' Literal choices can be checked against the table.
void bind_options(py::module_& m);

// m.def(name, f, args..., doc) with the docstring "signature\n\n" + `doc`.
template <class F, class... Args>
void def_with_signature(py::module_& m, const char* name, F&& f, const std::string& returns,
                        const std::string& doc, Args&&... args) {
    // pybind11 keeps the pointer it is given: the texts live as long as the module.
    static std::deque<std::string> docs;
    docs.push_back(signature_text(name, {param_text(args)...}, returns) + "\n\n" + doc);
    m.def(name, std::forward<F>(f), std::forward<Args>(args)..., docs.back().c_str());
}

}  // namespace orvalis::python
