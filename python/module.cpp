// The Python module `orvalis`: the reader, the Load, the k-path generator and the figure and CSV
// exports of Orvalis, through the same calls of the application layer as the desktop program
// and orvalis-cli.
#include <exception>

#include "bindings.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/version.hpp"
#include "option_args.hpp"
#include "session/calculation_folder.hpp"

namespace orvalis::python {

namespace {

// orvalis.Error, created when the module is first imported.
PyObject* error_type = nullptr;

const char* const error_doc =
    "An input file or value Orvalis refuses.\n"
    "\n"
    "str(e) is the one-line message orvalis-cli prints after \"error: \": the file, the line\n"
    "where there is one, and the problem (\"PROCAR_band:1234: expected 11 tokens, found 9\").\n"
    "The parts are in e.file (\"\" for a typed value), e.line (0 when there is none) and\n"
    "e.reason. A subclass of both RuntimeError and ValueError.";

// A text for Python whatever its bytes: a message as UTF-8 with any stray byte as \xNN, a path
// as os.fsdecode gives it (so that it names the same file).
py::object text_of(const std::string& s) {
    PyObject* o =
        PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "backslashreplace");
    if (!o) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(o);
}

py::object path_of(const std::string& s) {
    PyObject* o = PyUnicode_DecodeFSDefaultAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
    if (!o) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(o);
}

[[noreturn]] void raise_error(const std::string& message, const std::string& file, long line,
                              const std::string& reason) {
    py::object type = py::reinterpret_borrow<py::object>(error_type);
    py::object exc = type(text_of(message));
    exc.attr("file") = path_of(file);
    exc.attr("line") = line;
    exc.attr("reason") = text_of(reason);
    PyErr_SetObject(error_type, exc.ptr());
    throw py::error_already_set();
}

void translate_errors(std::exception_ptr p) {
    try {
        if (p) std::rethrow_exception(p);
    } catch (const FolderRefused& e) {
        // The refusal in the words orvalis-cli uses, naming what the folder lacks.
        raise_error(e.detailed_message(), e.folder(), 0, e.reason());
    } catch (const Error& e) {
        raise_error(e.what(), e.file(), e.line(), e.reason());
    }
}

}  // namespace

std::string path_text(py::handle path) {
    return py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
}

std::string entry_text(py::handle value, const char* name) {
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    // Whole numbers (int, numpy integers) and reals (float, numpy floats); not True or False.
    if (!py::isinstance<py::bool_>(value) && PyNumber_Check(value.ptr())) {
        if (PyIndex_Check(value.ptr())) {
            auto whole = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
            if (!whole) throw py::error_already_set();
            return py::str(whole).cast<std::string>();
        }
        if (py::hasattr(value, "__float__"))
            return shortest_entry_text(
                static_cast<double>(py::float_(py::reinterpret_borrow<py::object>(value))));
    }
    throw py::type_error(std::string(name) + ": expected a number or a text, not " +
                         py::str(py::type::of(value).attr("__name__")).cast<std::string>());
}

void warn(const std::string& message) {
    if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 1) != 0) throw py::error_already_set();
}

}  // namespace orvalis::python

PYBIND11_MODULE(_orvalis, m) {
    namespace py = pybind11;
    using namespace orvalis::python;
    m.doc() =
        "Orvalis for Python scripts: read PROCAR files, load VASP calculation folders, list and\n"
        "write k-paths, and save the band-structure and DOS figure and its CSV files, with the\n"
        "same core calls as the desktop program and orvalis-cli.";
    m.attr("__version__") = orvalis::version;
    // Every docstring starts with the signature in Python's words (no C++ types).
    py::options options;
    options.disable_function_signatures();

    py::tuple bases = py::make_tuple(py::handle(PyExc_RuntimeError), py::handle(PyExc_ValueError));
    error_type = PyErr_NewExceptionWithDoc("orvalis.Error", error_doc, bases.ptr(), nullptr);
    if (!error_type) throw py::error_already_set();
    m.add_object("Error", py::handle(error_type));
    py::register_exception_translator(translate_errors);

    bind_procar(m);
    bind_load(m);
    bind_kpath(m);
    bind_plot(m);
    bind_options(m);
}
