// The state of a Load for pickle: every field of the record as a dict of Python values (numbers,
// bytes, numpy arrays), and the record rebuilt from such a dict. Each record's fields are listed
// once, in a function both directions share.
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>

#include "analysis/load_pipeline.hpp"
#include "analysis/structure.hpp"
#include "bindings.hpp"
#include "common/error.hpp"

namespace orvalis::python {

namespace {

// Lists the fields of record `r` to `io` (defined below the two directions).
template <class Io, class R>
void fields(Io& io, R& r);

// Texts are kept as bytes: paths and messages may hold bytes that are not UTF-8.
class StateOut {
  public:
    // The result under construction, one entry per field() call. A key used twice in one record
    // would replace the first value, so the names within a record must differ.
    py::dict dict;

    // The field() overloads decide the Python form of each type, and StateIn needs a partner that
    // reads the same form. A type without an overload of its own falls to the last template, is
    // taken for a record, and stops the build at the static_assert in fields().
    void field(const char* k, const std::string& v) { dict[k] = py::bytes(v); }
    void field(const char* k, double v) { dict[k] = v; }
    void field(const char* k, int v) { dict[k] = v; }
    void field(const char* k, bool v) { dict[k] = v; }
    void field(const char* k, std::size_t v) { dict[k] = v; }
    // Stored as the number of the enumerator, so renumbering KpathSource would change the meaning
    // of existing pickles.
    void field(const char* k, KpathSource v) { dict[k] = static_cast<int>(v); }
    // A copy, not a view, so the state does not depend on the Load once it is made.
    void field(const char* k, const std::vector<double>& v) { dict[k] = copy(v, {size(v)}); }
    void field(const char* k, const std::vector<std::size_t>& v) { dict[k] = v; }
    void field(const char* k, const std::vector<int>& v) { dict[k] = v; }
    // Built by hand, because the automatic conversion would make Python str and fail on bytes that
    // are not UTF-8.
    void field(const char* k, const std::vector<std::string>& v) {
        py::list l;
        for (const auto& s : v) l.append(py::bytes(s));
        dict[k] = l;
    }
    // A list of separate arrays, since the rows need not have the same length.
    void field(const char* k, const std::vector<std::vector<double>>& v) {
        py::list l;
        for (const auto& row : v) l.append(copy(row, {size(row)}));
        dict[k] = l;
    }
    // The points are laid end to end and stored as one (n, 3) array: two points become six numbers
    // of shape (2, 3). An empty vector still gives (0, 3), which passes the column test when read
    // back.
    void field(const char* k, const std::vector<std::array<double, 3>>& v) {
        std::vector<double> flat;
        flat.reserve(3 * v.size());
        for (const auto& c : v) flat.insert(flat.end(), c.begin(), c.end());
        dict[k] = copy(flat, {size(v), 3});
    }
    void field(const char* k, const Mat3& m) {
        field(k, std::vector<std::array<double, 3>>(m.begin(), m.end()));
    }
    // The shape is taken from n0 and n1 rather than from the data, so their product must equal the
    // number of values that copy() moves.
    void field(const char* k, const Array2& a) { dict[k] = copy(a.data, {dim(a.n0), dim(a.n1)}); }
    void field(const char* k, const Array3& a) {
        dict[k] = copy(a.data, {dim(a.n0), dim(a.n1), dim(a.n2)});
    }
    // A packed store stays packed: (shape, the start of each row, the bytes of the rows); a
    // store of doubles is an array of float64.
    void field(const char* k, const Projections& p) { dict[k] = store(p); }
    // Each store is written in its own form, so packed ones and ones of doubles may stand in the
    // same list.
    void field(const char* k, const std::vector<Projections>& v) {
        py::list l;
        for (const Projections& p : v) l.append(store(p));
        dict[k] = l;
    }
    // Needed beside the template for std::optional below, which treats its content as a record
    // with fields; a double has none.
    void field(const char* k, const std::optional<double>& v) {
        dict[k] = v ? py::object(py::float_(*v)) : py::none();
    }
    // Chosen over the next template for arrays of texts, as it is the more specialised one. The
    // texts are stored as a list of bytes.
    template <std::size_t N>
    void field(const char* k, const std::array<std::string, N>& v) {
        field(k, std::vector<std::string>(v.begin(), v.end()));
    }
    template <class T, std::size_t N>
    void field(const char* k, const std::array<T, N>& v) {
        py::list l;
        for (const auto& x : v) l.append(nested(x));
        dict[k] = l;
    }
    template <class T>
    void field(const char* k, const std::optional<T>& v) {
        dict[k] = v ? nested(*v) : py::none();
    }
    // The object pointed to is written out in full as a nested dict, and a null pointer as None.
    // This is how the spin-down record ends up inside the state of its Load. Sharing is not kept:
    // two pointers to one object would be written as two dicts.
    template <class T>
    void field(const char* k, const std::shared_ptr<const T>& v) {
        dict[k] = v ? nested(*v) : py::none();
    }
    template <class T>
    void field(const char* k, const T& v) {
        dict[k] = nested(v);
    }

  private:
    // A nested record gets a StateOut of its own, so its keys cannot collide with those of the
    // record around it: `energy` may appear in several records.
    template <class T>
    static py::object nested(const T& v) {
        StateOut out;
        fields(out, v);
        return out.dict;
    }
    static py::ssize_t dim(std::size_t n) { return static_cast<py::ssize_t>(n); }
    template <class V>
    static py::ssize_t size(const V& v) {
        return static_cast<py::ssize_t>(v.size());
    }
    // Copies v.size() numbers whatever the shape says, so the product of the shape must equal that
    // size. The test for empty avoids calling memcpy with the null pointer an empty vector may
    // give.
    static py::array_t<double> copy(const std::vector<double>& v, std::vector<py::ssize_t> shape) {
        py::array_t<double> a(std::move(shape));
        if (!v.empty()) std::memcpy(a.mutable_data(), v.data(), v.size() * sizeof(double));
        return a;
    }
    static py::object store(const Projections& p) {
        if (!p.is_packed()) return copy(p.doubles, {dim(p.n0), dim(p.n1), dim(p.n2), dim(p.n3)});
        std::vector<std::uint64_t> starts;
        std::vector<std::uint8_t> bytes;
        p.flat(starts, bytes);
        py::array_t<std::uint64_t> at(static_cast<py::ssize_t>(starts.size()));
        std::memcpy(at.mutable_data(), starts.data(), starts.size() * sizeof(std::uint64_t));
        // The tuple itself marks the packed form: StateIn takes a tuple for packed rows and
        // anything else for an array of doubles.
        return py::make_tuple(py::make_tuple(p.n0, p.n1, p.n2, p.n3), at,
                              py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
};

// The reading half: the same field names and types, but each overload assigns to its argument.
// Conversions that do not fit throw, so a half-filled record is abandoned by the exception and not
// returned.
class StateIn {
  public:
    // Borrows the object without converting or checking it, so `d` must already be a dict.
    explicit StateIn(py::handle d) : dict(py::reinterpret_borrow<py::dict>(d)) {}
    py::dict dict;

    void field(const char* k, std::string& v) { v = get(k).cast<std::string>(); }
    void field(const char* k, double& v) { v = get(k).cast<double>(); }
    void field(const char* k, int& v) { v = get(k).cast<int>(); }
    void field(const char* k, bool& v) { v = get(k).cast<bool>(); }
    void field(const char* k, std::size_t& v) { v = get(k).cast<std::size_t>(); }
    void field(const char* k, KpathSource& v) { v = static_cast<KpathSource>(get(k).cast<int>()); }
    void field(const char* k, std::vector<double>& v) { v = values(get(k), 1, nullptr); }
    void field(const char* k, std::vector<std::size_t>& v) {
        v = get(k).cast<std::vector<std::size_t>>();
    }
    void field(const char* k, std::vector<int>& v) { v = get(k).cast<std::vector<int>>(); }
    void field(const char* k, std::vector<std::string>& v) {
        v = get(k).cast<std::vector<std::string>>();
    }
    void field(const char* k, std::vector<std::vector<double>>& v) {
        v.clear();
        for (py::handle row : get(k)) v.push_back(values(row, 1, nullptr));
    }
    // Undoes the flattening: number i * 3 + j is coordinate j of point i, so number 7 belongs to
    // point 2, coordinate 1.
    void field(const char* k, std::vector<std::array<double, 3>>& v) {
        std::size_t n[2];
        const std::vector<double> flat = values(get(k), 2, n);
        // Must come before the loop, which assumes three numbers per row and would read past the
        // end of `flat` with fewer.
        if (n[1] != 3) throw Error("a pickled Load holds k-point coordinates of other than 3");
        v.resize(n[0]);
        for (std::size_t i = 0; i < n[0]; ++i)
            for (std::size_t j = 0; j < 3; ++j) v[i][j] = flat[i * 3 + j];
    }
    void field(const char* k, Mat3& m) {
        std::vector<std::array<double, 3>> rows;
        field(k, rows);
        // `m` has room for exactly three vectors; a longer list would be copied past its end and a
        // shorter one would leave old values in it.
        if (rows.size() != 3) throw Error("a pickled Load holds a lattice of other than 3 vectors");
        std::copy(rows.begin(), rows.end(), m.begin());
    }
    void field(const char* k, Array2& a) {
        std::size_t n[2];
        // The data and both dimensions come from the same array, so n0 * n1 equals the number of
        // values after reading.
        a.data = values(get(k), 2, n);
        a.n0 = n[0];
        a.n1 = n[1];
    }
    void field(const char* k, Array3& a) {
        std::size_t n[3];
        a.data = values(get(k), 3, n);
        a.n0 = n[0];
        a.n1 = n[1];
        a.n2 = n[2];
    }
    void field(const char* k, std::vector<Projections>& v) {
        v.clear();
        for (py::handle item : py::list(get(k))) v.push_back(store(item));
    }
    void field(const char* k, std::optional<double>& v) {
        const py::object o = get(k);
        v.reset();
        if (!o.is_none()) v = o.cast<double>();
    }
    void field(const char* k, Projections& p) { p = store(get(k)); }
    template <std::size_t N>
    void field(const char* k, std::array<std::string, N>& v) {
        const auto l = get(k).cast<std::vector<std::string>>();
        // The size is fixed by the type, so another number of texts is refused by the name of the
        // field before anything is copied.
        if (l.size() != N) throw Error(std::string("a pickled Load holds a faulty ") + k);
        std::copy(l.begin(), l.end(), v.begin());
    }
    template <class T, std::size_t N>
    void field(const char* k, std::array<T, N>& v) {
        const py::list l(get(k));
        if (l.size() != N) throw Error(std::string("a pickled Load holds a faulty ") + k);
        for (std::size_t i = 0; i < N; ++i) nested(l[i], v[i]);
    }
    template <class T>
    void field(const char* k, std::optional<T>& v) {
        const py::object o = get(k);
        v.reset();
        // emplace() first makes an empty T inside the optional, which nested() then fills in
        // place.
        if (!o.is_none()) nested(o, v.emplace());
    }
    template <class T>
    void field(const char* k, std::shared_ptr<const T>& v) {
        const py::object o = get(k);
        v.reset();
        if (o.is_none()) return;
        // Filled through a pointer to a changeable T and only then moved into the pointer to
        // const. If a nested field throws, `v` is left null.
        auto made = std::make_shared<T>();
        nested(o, *made);
        v = std::move(made);
    }
    template <class T>
    void field(const char* k, T& v) {
        nested(get(k), v);
    }

  private:
    // A store as StateOut writes it: packed (a tuple) or doubles (an array).
    Projections store(py::handle o) {
        // The type decides the form: a tuple holds packed rows as (shape, starts, bytes), anything
        // else must convert to an array of four dimensions.
        if (py::isinstance<py::tuple>(o)) {
            const auto t = py::reinterpret_borrow<py::tuple>(o);
            if (t.size() != 3) throw Error("a pickled Load holds projections of another form");
            const auto shape = t[0].cast<std::vector<std::size_t>>();
            if (shape.size() != 4) throw Error("a pickled Load holds an array of another shape");
            const auto starts = t[1].cast<std::vector<std::uint64_t>>();
            const std::string text = t[2].cast<std::string>();
            return Projections::from_flat(shape[0], shape[1], shape[2], shape[3], starts,
                                          std::vector<std::uint8_t>(text.begin(), text.end()));
        }
        std::size_t n[4];
        Projections p;
        p.doubles = values(o, 4, n);
        p.n0 = n[0];
        p.n1 = n[1];
        p.n2 = n[2];
        p.n3 = n[3];
        return p;
    }
    // A missing field is reported by name instead of as a bare Python KeyError. This also means
    // that adding a field to fields() makes pickles written before that change unreadable.
    py::object get(const char* k) const {
        if (!dict.contains(k))
            throw Error(std::string("a pickled Load lacks \"") + k +
                        "\" (pickled by another version of orvalis?)");
        return dict[k];
    }
    template <class T>
    static void nested(py::handle o, T& v) {
        StateIn in(o);
        fields(in, v);
    }
    // The numbers of an array of `rank` dimensions, in C order; its shape into `shape`.
    static std::vector<double> values(py::handle o, int rank, std::size_t* shape) {
        // Converts whatever it is given to doubles in C order, copying when the layout or type
        // differs, so a transposed array is read in the right order. ensure() gives an empty
        // object instead of throwing when that fails, which is why `!a` is tested before ndim().
        auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(o);
        if (!a || a.ndim() != rank) throw Error("a pickled Load holds an array of another shape");
        // Callers that need only the numbers pass a null `shape`, and the loop then does not run.
        for (int i = 0; shape && i < rank; ++i) shape[i] = static_cast<std::size_t>(a.shape(i));
        return std::vector<double>(a.data(), a.data() + a.size());
    }
};

// The fields of each record, in the order of their declaration.
template <class Io, class R>
void fields(Io& io, R& r) {
    using T = std::remove_const_t<R>;
    // R is const when writing and not when reading; removing the const lets one branch serve both
    // directions. Each field is named once with its key, so the two cannot drift apart. A new
    // member of a record has to be added here, or it comes back from a pickle with its default
    // value.
    if constexpr (std::is_same_v<T, Energy>) {
        io.field("file", r.file);
        io.field("kpts", r.kpts);
        io.field("coord", r.coord);
        io.field("weight", r.weight);
        io.field("energy", r.energy);
        io.field("occ", r.occ);
        io.field("totDOS", r.totDOS);
        io.field("DOS_elements", r.DOS_elements);
        io.field("DOS_orbitals", r.DOS_orbitals);
        io.field("DOS_element_new", r.DOS_element_new);
        io.field("orbital_names", r.orbital_names);
        io.field("mz_total", r.mz_total);
        io.field("projections", r.projections);
        io.field("energy_DOS", r.energy_DOS);
        io.field("totDOS_DOS", r.totDOS_DOS);
    } else if constexpr (std::is_same_v<T, BandAxis>) {
        io.field("ticks", r.ticks);
        io.field("distance", r.distance);
        io.field("positions", r.positions);
        io.field("breaks", r.breaks);
    } else if constexpr (std::is_same_v<T, BandGap>) {
        io.field("gap", r.gap);
        io.field("vbm", r.vbm);
        io.field("cbm", r.cbm);
    } else if constexpr (std::is_same_v<T, Structure>) {
        io.field("file", r.file);
        io.field("comment", r.comment);
        // The lattice is stored as two entries, its vectors and its scale, so it needs no branch
        // of its own.
        io.field("lattice", r.lattice.a);
        io.field("scale", r.lattice.scale);
        io.field("species", r.species);
        io.field("species_named", r.species_named);
        io.field("counts", r.counts);
        io.field("positions", r.positions);
    } else if constexpr (std::is_same_v<T, VaspDos>) {
        io.field("file", r.file);
        io.field("efermi", r.efermi);
        io.field("energy", r.energy);
        io.field("total", r.total);
        io.field("integrated", r.integrated);
        io.field("orbital_names", r.orbital_names);
        io.field("partial", r.partial);
        io.field("noncollinear", r.noncollinear);
    } else if constexpr (std::is_same_v<T, LoadOrigin>) {
        io.field("band_source", r.band_source);
        io.field("dos_source", r.dos_source);
        io.field("structure_source", r.structure_source);
        io.field("efermi", r.efermi);
        io.field("zero", r.zero);
        io.field("zero_energy", r.zero_energy);
        io.field("metal", r.metal);
        io.field("notes", r.notes);
        io.field("vasp_dos", r.vasp_dos);
    } else {
        // Reached by any type without a branch above, so a record that is not listed here stops
        // the build instead of being stored without its fields.
        static_assert(std::is_same_v<T, LoadResult>);
        io.field("list_energy", r.list_energy);
        io.field("DOS", r.DOS);
        io.field("Band", r.Band);
        io.field("ticks", r.ticks);
        io.field("distance", r.distance);
        io.field("contrib", r.contrib);
        io.field("contrib_orbital", r.contrib_orbital);
        io.field("orbital_DOS", r.orbital_DOS);
        io.field("partial_DOS", r.partial_DOS);
        io.field("Energy_DOS", r.Energy_DOS);
        io.field("species", r.species);
        io.field("species_counts", r.species_counts);
        io.field("group_names", r.group_names);
        io.field("band_groups", r.band_groups);
        io.field("contrib_group", r.contrib_group);
        io.field("group_DOS", r.group_DOS);
        io.field("vbm", r.vbm);
        io.field("cbm", r.cbm);
        io.field("gap", r.gap);
        io.field("band_vbm", r.band_vbm);
        io.field("band_cbm", r.band_cbm);
        io.field("band_gap", r.band_gap);
        io.field("breaks", r.breaks);
        io.field("kpath_source", r.kpath_source);
        io.field("kpoints_band_file", r.kpoints_band_file);
        io.field("true_distance_axis", r.true_distance_axis);
        io.field("true_distance_problem", r.true_distance_problem);
        io.field("spins", r.spins);
        io.field("noncollinear", r.noncollinear);
        io.field("run_differences", r.run_differences);
        io.field("band_layout", r.band_layout);
        io.field("dos_layout", r.dos_layout);
        io.field("spin_edges", r.spin_edges);
        io.field("band_spin_edges", r.band_spin_edges);
        io.field("origin", r.origin);
        // Calls this same branch again for the other channel. The recursion ends at a record whose
        // spin_down is null, which is stored as None.
        io.field("spin_down", r.spin_down);
    }
}

}  // namespace

// Takes the record as const, which selects the writing side of fields(). The dict holds copies, so
// it stays valid after the Load is gone.
py::dict load_state(const LoadResult& load) {
    StateOut out;
    fields(out, load);
    return out.dict;
}

// The record is changeable only while it is being filled; it is handed out as a pointer to const,
// as the views over it require.
std::shared_ptr<const LoadResult> load_from_state(py::handle state) {
    auto r = std::make_shared<LoadResult>();
    StateIn in(state);
    fields(in, *r);
    return r;
}

// None stands for a missing structure, and structure_from_state() turns it back into a null
// pointer, so a Load without a structure file survives pickling.
py::object structure_state(const std::shared_ptr<const Structure>& s) {
    if (!s) return py::none();
    StateOut out;
    fields(out, *s);
    return out.dict;
}

// The None test must come first, because StateIn takes its argument for a dict without checking.
std::shared_ptr<const Structure> structure_from_state(py::handle state) {
    if (state.is_none()) return nullptr;
    auto s = std::make_shared<Structure>();
    StateIn in(state);
    fields(in, *s);
    return s;
}

}  // namespace orvalis::python
