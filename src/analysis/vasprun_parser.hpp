#pragma once
// The parts of the vasprun.xml reader (vasprun_reader.cpp runs it): the roles of the elements
// it reads, the numeric arrays being read, and the parser that the tokenizer's handlers call.
// The markup (roles, texts, vectors, <atominfo>, <structure>, the end of the file) is taken in
// vasprun_parser.cpp, the numeric arrays (band energies, projections, DOS) in vasprun_arrays.cpp.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/energy.hpp"
#include "analysis/vasprun_reader.hpp"
#include "analysis/xml_scan.hpp"
#include "common/error.hpp"

namespace orvalis::vasprun_detail {

// What an element is to the reader, found from its parent's role, its name and its attributes.
enum class Role : std::uint8_t {
    other,  // not read (nor anything inside it)
    modeling,
    generator,
    version,
    incar,
    system,
    kpoints,
    generation,
    divisions,
    kpointlist,
    weights,
    parameters,
    noncollinear,
    atominfo,
    atoms_count,
    types_count,
    table,  // <array name="atoms"> or <array name="atomtypes"> of <atominfo>
    table_field,
    table_set,
    table_row,
    table_cell,
    structure,
    crystal,
    basis,
    positions,
    calculation,
    eigenvalues,
    projected,
    dos,
    efermi,
    dos_total,
    dos_partial,
    array,  // the numeric arrays: eigenvalues, projections, total and partial DOS
    dimension,
    field,
    set,
    row,     // <r> of an array, its text read when it was not read whole
    vector,  // <v> of a varray or of <generation>, likewise
};

// In the order of the table of kind_info() (vasprun_arrays.cpp).
enum class Kind : std::uint8_t { eigenvalues, projected, dos_total, dos_partial };

const char* kind_tag(Kind k);

struct Frame {
    Role role;
};

// One numeric array being read: its dimensions and fields, then sets nested one level per
// dimension (the outermost <set> holds them all; the rows stand for the first dimension).
struct ArrayRead {
    static constexpr std::size_t max_levels = 8;
    Kind kind = Kind::eigenvalues;
    long line = 0;
    std::vector<std::string> dims, fields;
    bool started = false;  // its first <set> was met
    int depth = -1;        // level of the innermost open set
    std::array<std::size_t, max_levels>
        index{};  // of the open set at each level, among its siblings
    std::array<std::size_t, max_levels>
        count{};  // children met so far in the open set of each level
    std::array<std::size_t, max_levels>
        size{};  // children every set of a level holds (0: not known)
    std::array<std::size_t, max_levels>
        limit{};  // children a set of a level may hold at most (0: any)
    int row_level() const { return static_cast<int>(dims.size()) - 1; }
};

// The packed rows of one state of a store read so far (see keep_row in vasprun_arrays.cpp).
struct StateGather {
    std::vector<std::uint8_t> bytes;  // room for the largest state, and 32 bytes to spare
    std::size_t size = 0;             // bytes of the rows read
    bool nonzero = false;             // a number of them is not 0
    std::vector<std::int32_t> codes;  // a row being packed
};

// One <structure>: its lattice vectors and positions.
struct StructureRead {
    std::string name;
    long line = 0;
    std::vector<Vec3> basis, positions;
};

// One table of <atominfo>: its field names and rows of cells.
struct TableRead {
    bool types = false;  // "atomtypes", else "atoms"
    std::vector<std::string> fields;
    std::vector<std::string> cells;
    std::size_t rows = 0;
};

class VasprunParser {
  public:
    // `file_bytes`: the size of the file on disk, `text_bound`: the most text it can hold
    // (as much, or what its compressed bytes can inflate to).
    VasprunParser(std::string file, const VasprunOptions& options, bool atoms_only,
                  double file_bytes, double text_bound)
        : file_(std::move(file)),
          options_(options),
          atoms_only_(atoms_only),
          file_bytes_(file_bytes),
          text_bound_(text_bound) {
        frames_.reserve(32);
    }

    bool on_start(std::string_view name, std::string_view attributes, long line);
    void on_end(std::string_view name, std::string_view text, long line);
    // `packed`: the same numbers as packed ten-thousandths (XmlLines::packed_bytes), or nullptr.
    void on_row(char row, const double* v, std::size_t n, long line,
                const std::uint8_t* packed = nullptr, std::size_t packed_length = 0);

    bool done() const { return done_; }
    void finish(const XmlTokenizer& tokenizer, long line);

    Vasprun result;
    VasprunAtoms atoms;

  private:
    [[noreturn]] void fail(long line, const std::string& reason) const {
        throw Error(file_, line, reason);
    }
    Role role_of(Role parent, std::string_view name, std::string_view attributes, long line);
    std::vector<double> numbers(std::string_view text, long line, const char* what) const;
    void vector_row(Role parent, const double* v, std::size_t n, long line);
    void array_start(Kind kind, long line);
    void array_set_start(long line);
    void array_set_end(long line);
    void array_row(const double* v, std::size_t n, long line, const std::uint8_t* packed,
                   std::size_t packed_length);
    [[noreturn, gnu::cold, gnu::noinline]] void row_fault(long line, std::size_t r,
                                                          std::size_t n) const;
    void array_end(long line);
    void begin_arrays(long line);  // at the first <set> of the array: shapes and storage
    void check_room(double rows, const char* block, long line) const;
    std::string set_path() const;
    std::string level_name(int level) const;
    void eigenvalues_done(long line);
    void projected_done(long line);
    void dos_done(long line);
    void atominfo_done(long line);
    void structure_done(long line);
    void table_row_done(long line);

    std::string file_;
    VasprunOptions options_;
    bool atoms_only_ = false;
    double file_bytes_ = 0, text_bound_ = 0;
    bool done_ = false;
    std::vector<Frame> frames_;

    // What has been read so far.
    bool have_kpoints_ = false, have_atominfo_ = false, have_eigenvalues_ = false;
    int seen_kpoints_ = 0, seen_atominfo_ = 0, seen_generation_ = 0;
    long eigenvalues_line_ = 0;
    std::optional<bool> noncollinear_param_;
    long long atoms_count_ = -1, types_count_ = -1;
    std::size_t atom_rows_ = 0;
    TableRead table_;
    StructureRead structure_;
    std::optional<StructureRead> final_structure_, last_structure_;
    std::string system_;

    // The numeric array being read, and what its rows go into.
    ArrayRead a_;
    std::vector<double> eig_energy_, eig_occ_;  // in the order of the file: spin, k-point, band
    std::size_t nspin_ = 0, nk_ = 0, nb_ = 0, ni_ = 0, no_ = 0;
    std::vector<Energy> projected_channels_;
    bool keep_projections_ = false;
    StateGather state_rows_;  // the packed rows of the state being read
    std::optional<VaspDos> dos_;
    StateGather dos_rows_;                         // the packed rows of the ion being read
    std::vector<std::vector<double>> dos_energy_;  // grid of each spin set of <total>
};

}  // namespace orvalis::vasprun_detail
