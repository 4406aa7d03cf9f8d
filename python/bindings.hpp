#pragma once
// What the parts of the Python module `orvalis` share: numpy arrays over the core's records
// without copying them, the conversion of Python values to the texts the entries read, and the
// registration of each part.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

namespace orvalis {
struct LoadResult;
struct Structure;
}  // namespace orvalis

namespace orvalis::python {

namespace py = pybind11;

// A numpy array of `shape` over `data`, which lives as long as `owner` does: the array keeps a
// reference to `owner`, so the record behind it is freed with the last array or object using
// it. Read-only unless `writeable`.
template <class T>
py::array_t<T> array_over(std::shared_ptr<const void> owner, const T* data,
                          std::vector<py::ssize_t> shape, bool writeable) {
    auto* held = new std::shared_ptr<const void>(std::move(owner));
    py::capsule keep(held, [](void* p) { delete static_cast<std::shared_ptr<const void>*>(p); });
    py::array_t<T> a(std::move(shape), data, keep);
    if (!writeable) a.attr("setflags")(py::arg("write") = false);
    return a;
}

// A path given as str, bytes or os.PathLike, as the core takes it.
std::string path_text(py::handle path);

// The text an entry field would hold for `value`: a str as it is, an int in decimal, a float
// as the shortest text that reads back as the same number ("-5", "0.05"). `name` names the
// argument in the TypeError raised for any other type.
std::string entry_text(py::handle value, const char* name);

// Issues a Python UserWarning with `message` (e.g. a faulty defaults file).
void warn(const std::string& message);

// The state pickle keeps of a Load's record and of its structure (None for none), and the
// records rebuilt from it; orvalis.Error for a state that is not such a record.
py::dict load_state(const LoadResult& load);
std::shared_ptr<const LoadResult> load_from_state(py::handle state);
py::object structure_state(const std::shared_ptr<const Structure>& structure);
std::shared_ptr<const Structure> structure_from_state(py::handle state);

// The record of an orvalis.Load; TypeError for another object.
std::shared_ptr<const LoadResult> load_record(py::handle load);

void bind_procar(py::module_& m);
void bind_load(py::module_& m);
void bind_kpath(py::module_& m);
void bind_plot(py::module_& m);

}  // namespace orvalis::python
