#include "analysis/vasprun_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <numeric>

#include "analysis/big_array.hpp"
#include "analysis/chunk_pipeline.hpp"
#include "analysis/number_scan.hpp"
#include "analysis/xml_scan.hpp"
#include "common/error.hpp"
#include "common/input_stream.hpp"

namespace orvalis {

std::vector<std::array<Vec3, 2>> VaspKpoints::line_segments() const {
    std::vector<std::array<Vec3, 2>> out;
    const std::size_t d = divisions > 0 ? static_cast<std::size_t>(divisions) : 0;
    if (d == 0 || coords.empty() || coords.size() % d != 0) return out;
    for (std::size_t s = 0; s < coords.size() / d; ++s)
        out.push_back({coords[s * d], coords[s * d + d - 1]});
    return out;
}

namespace {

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

enum class Kind : std::uint8_t { eigenvalues, projected, dos_total, dos_partial };

const char* kind_tag(Kind k) {
    switch (k) {
        case Kind::eigenvalues:
            return "<eigenvalues>";
        case Kind::projected:
            return "<projected>";
        case Kind::dos_total:
            return "<total> of <dos>";
        case Kind::dos_partial:
            return "<partial> of <dos>";
    }
    return "";
}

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
    // `codes`: the same numbers as ten-thousandths (XmlLines::ten_thousandths), or nullptr.
    void on_row(char row, const double* v, std::size_t n, long line,
                const std::int16_t* codes = nullptr);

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
    void array_row(const double* v, std::size_t n, long line, const std::int16_t* codes);
    void array_end(long line);
    void keep_projections(Projections& p, std::size_t at, const double* v,
                          const std::int16_t* codes, std::size_t n);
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
    std::optional<VaspDos> dos_;
    std::vector<std::vector<double>> dos_energy_;  // grid of each spin set of <total>
};

std::string VasprunParser::level_name(int level) const {
    // The sets of level L hold the dimension dims[D - 1 - L]; a set of level L >= 1 stands for
    // one value of dimension dims[D - L].
    const int d = static_cast<int>(a_.dims.size());
    return a_.dims[static_cast<std::size_t>(d - level)];
}

// "spin 1, kpoint 3" for the sets open now.
std::string VasprunParser::set_path() const {
    std::string s;
    for (int l = 1; l <= a_.depth; ++l)
        s += (s.empty() ? "" : ", ") + level_name(l) + " " +
             std::to_string(a_.index[static_cast<std::size_t>(l)] + 1);
    return s.empty() ? std::string("the outermost <set>") : "the <set> of " + s;
}

Role VasprunParser::role_of(Role parent, std::string_view name, std::string_view attributes,
                            long line) {
    auto named = [&](std::string_view want) {
        const auto v = xml_attribute(attributes, "name");
        return v && xml_trim(*v) == want;
    };
    switch (parent) {
        case Role::modeling:
            if (name == "generator") return Role::generator;
            if (name == "incar") return Role::incar;
            if (name == "kpoints") return Role::kpoints;
            if (name == "parameters") return Role::parameters;
            if (name == "atominfo") return Role::atominfo;
            if (name == "structure") return Role::structure;
            if (name == "calculation") return Role::calculation;
            return Role::other;
        case Role::generator:
            return name == "i" && named("version") ? Role::version : Role::other;
        case Role::incar:
            return name == "i" && named("SYSTEM") ? Role::system : Role::other;
        case Role::kpoints:
            if (name == "generation") return Role::generation;
            if (name == "varray" && (named("kpointlist") || named("weights"))) {
                const bool list = named("kpointlist");
                if (list ? !result.kpoints.coords.empty() : !result.kpoints.weights.empty())
                    fail(line, std::string("expected one <varray name=\"") +
                                   (list ? "kpointlist" : "weights") +
                                   "\"> in <kpoints>, found "
                                   "another");
                return list ? Role::kpointlist : Role::weights;
            }
            return Role::other;
        case Role::generation:
            if (name == "i" && named("divisions")) return Role::divisions;
            // The points of a line-mode list are <v> without attributes; the <v> of a mesh
            // (divisions, shifts, generating vectors) carry names.
            if (name == "v" && !xml_attribute(attributes, "name")) return Role::vector;
            return Role::other;
        case Role::kpointlist:
        case Role::weights:
        case Role::basis:
        case Role::positions:
            return name == "v" ? Role::vector : Role::other;
        case Role::parameters:
            if (name == "separator") return Role::parameters;
            if (name == "i" && named("LNONCOLLINEAR")) return Role::noncollinear;
            return Role::other;
        case Role::atominfo:
            if (name == "atoms") return Role::atoms_count;
            if (name == "types") return Role::types_count;
            if (name == "array" && (named("atoms") || named("atomtypes"))) {
                table_ = TableRead{};
                table_.types = named("atomtypes");
                return Role::table;
            }
            return Role::other;
        case Role::table:
            if (name == "field") return Role::table_field;
            if (name == "set") return Role::table_set;
            return Role::other;
        case Role::table_set:
            if (name == "rc") {
                table_.cells.clear();
                return Role::table_row;
            }
            return Role::other;
        case Role::table_row:
            return name == "c" ? Role::table_cell : Role::other;
        case Role::structure:
            if (name == "crystal") return Role::crystal;
            if (name == "varray" && named("positions")) return Role::positions;
            return Role::other;
        case Role::crystal:
            return name == "varray" && named("basis") ? Role::basis : Role::other;
        case Role::calculation:
            if (name == "eigenvalues") return Role::eigenvalues;
            if (name == "projected") return Role::projected;
            if (name == "dos") return Role::dos;
            if (name == "structure") return Role::structure;
            return Role::other;
        case Role::eigenvalues:
            if (name == "array") {
                array_start(Kind::eigenvalues, line);
                return Role::array;
            }
            return Role::other;
        case Role::projected:
            // VASP 5 repeats the band energies inside <projected>; they were read already.
            if (name == "array") {
                array_start(Kind::projected, line);
                return Role::array;
            }
            return Role::other;
        case Role::dos:
            if (name == "i" && named("efermi")) return Role::efermi;
            if (!options_.dos) return Role::other;
            if (name == "total") return Role::dos_total;
            if (name == "partial") return Role::dos_partial;
            return Role::other;
        case Role::dos_total:
        case Role::dos_partial:
            if (name == "array") {
                array_start(parent == Role::dos_total ? Kind::dos_total : Kind::dos_partial, line);
                return Role::array;
            }
            return Role::other;
        case Role::array:
            if ((name == "dimension" || name == "field") && a_.started)
                fail(line, "expected the <" + std::string(name) + "> elements of the <array> of " +
                               kind_tag(a_.kind) + " before its <set>, found one after it");
            if (name == "dimension") return Role::dimension;
            if (name == "field") return Role::field;
            if (name == "set") {
                array_set_start(line);
                return Role::set;
            }
            return Role::other;
        case Role::set:
            if (name == "set") {
                array_set_start(line);
                return Role::set;
            }
            if (name == "r") return Role::row;
            return Role::other;
        default:
            return Role::other;
    }
}

bool VasprunParser::on_start(std::string_view name, std::string_view attributes, long line) {
    Role role;
    if (frames_.empty()) {
        if (name != "modeling")
            fail(line, "expected <modeling>, the root element of vasprun.xml, found <" +
                           std::string(name) + ">");
        role = Role::modeling;
    } else {
        const Role parent = frames_.back().role;
        role = parent == Role::other ? Role::other : role_of(parent, name, attributes, line);
    }
    switch (role) {
        case Role::kpoints:
        case Role::atominfo:
            // One of each in a file; a second would leave the blocks read in between with
            // counts of another.
            if ((role == Role::kpoints ? seen_kpoints_ : seen_atominfo_)++)
                fail(line,
                     "expected one <" + std::string(name) + "> in vasprun.xml, found another");
            break;
        case Role::generation:
            if (seen_generation_++)
                fail(line, "expected one <generation> in <kpoints>, found another");
            result.kpoints.generation =
                std::string(xml_trim(xml_attribute(attributes, "param").value_or("")));
            break;
        case Role::structure:
            structure_ = StructureRead{};
            structure_.name = xml_trim(xml_attribute(attributes, "name").value_or(""));
            structure_.line = line;
            break;
        case Role::eigenvalues:
            a_ = ArrayRead{};
            break;
        case Role::dos:
            if (options_.dos) {
                dos_.emplace();
                dos_->file = file_;
                dos_energy_.clear();
            }
            break;
        default:
            break;
    }
    frames_.push_back(Frame{role});
    switch (role) {
        case Role::version:
        case Role::system:
        case Role::divisions:
        case Role::noncollinear:
        case Role::atoms_count:
        case Role::types_count:
        case Role::table_field:
        case Role::table_cell:
        case Role::efermi:
        case Role::dimension:
        case Role::field:
        case Role::row:
        case Role::vector:
            return true;
        default:
            return false;
    }
}

std::vector<double> VasprunParser::numbers(std::string_view text, long line,
                                           const char* what) const {
    std::vector<double> out;
    const char* p = text.data();
    const char* e = p + text.size();
    for (;;) {
        p = scan::skip_blanks(p, e);
        if (p == e) break;
        const char* s = p;
        double v;
        if (!scan::scan_real(p, e, v)) {
            const char* t = s;
            while (t != e && !scan::is_blank(*t) && *t != '\n') ++t;
            fail(line, std::string("expected ") + what + ", found " +
                           xml_quote(std::string_view(s, static_cast<std::size_t>(t - s))) +
                           " in " + xml_quote(text));
        }
        out.push_back(v);
    }
    return out;
}

void VasprunParser::on_end(std::string_view name, std::string_view text, long line) {
    (void)name;
    const Role role = frames_.back().role;
    frames_.pop_back();
    const Role parent = frames_.empty() ? Role::modeling : frames_.back().role;
    auto whole = [&](const char* what) {
        long long v = 0;
        const std::string t = xml_decode(xml_trim(text));
        if (!scan::token_whole(t, v))
            fail(line, std::string("expected ") + what + ", found " + xml_quote(t));
        return v;
    };
    switch (role) {
        case Role::version:
            result.version = xml_decode(xml_trim(text));
            break;
        case Role::system:
            system_ = xml_decode(xml_trim(text));
            break;
        case Role::divisions: {
            const long long d = whole("the number of k-points per line (a whole number)");
            if (d < 1 || d > 1000000000)
                fail(line, "expected at least 1 k-point per line, found " + std::to_string(d));
            result.kpoints.divisions = static_cast<int>(d);
            break;
        }
        case Role::noncollinear: {
            const std::string t = xml_decode(xml_trim(text));
            if (t != "T" && t != "F")
                fail(line, "expected T or F for LNONCOLLINEAR, found " + xml_quote(t));
            noncollinear_param_ = t == "T";
            break;
        }
        case Role::atoms_count:
            atoms_count_ = whole("the number of ions (a whole number)");
            if (atoms_count_ < 0) fail(line, "expected a number of ions of at least 0");
            break;
        case Role::types_count:
            types_count_ = whole("the number of species (a whole number)");
            if (types_count_ < 0) fail(line, "expected a number of species of at least 0");
            break;
        case Role::table_field:
            table_.fields.emplace_back(xml_trim(xml_decode(text)));
            break;
        case Role::table_cell:
            table_.cells.emplace_back(xml_trim(xml_decode(text)));
            break;
        case Role::table_row:
            table_row_done(line);
            break;
        case Role::atominfo:
            atominfo_done(line);
            break;
        case Role::kpoints:
            if (result.kpoints.weights.size() != result.kpoints.coords.size())
                fail(line, "expected a weight for each of the " +
                               std::to_string(result.kpoints.coords.size()) +
                               " k-points of <varray name=\"kpointlist\">, found " +
                               std::to_string(result.kpoints.weights.size()) + " weights");
            if (result.kpoints.coords.empty())
                fail(line,
                     "expected the k-points (<varray name=\"kpointlist\">) in <kpoints>, "
                     "found none");
            have_kpoints_ = true;
            break;
        case Role::generation:
            if (result.kpoints.generation == "listgenerated") {
                if (result.kpoints.divisions == 0)
                    fail(line,
                         "expected the number of k-points per line (<i "
                         "name=\"divisions\">) in the line-mode <generation>, found none");
                if (result.kpoints.points.size() < 2)
                    fail(line, "expected at least 2 points in the line-mode <generation>, found " +
                                   std::to_string(result.kpoints.points.size()));
            }
            break;
        case Role::structure:
            structure_done(line);
            break;
        case Role::efermi: {
            const auto v = numbers(text, line, "the Fermi energy (a number)");
            if (v.size() != 1)
                fail(line, "expected the Fermi energy (one number), found " + xml_quote(text));
            result.efermi = v[0];
            if (dos_) dos_->efermi = v[0];
            break;
        }
        case Role::dimension:
            a_.dims.emplace_back(xml_trim(xml_decode(text)));
            break;
        case Role::field:
            a_.fields.emplace_back(xml_trim(xml_decode(text)));
            break;
        case Role::set:
            array_set_end(line);
            break;
        case Role::row:
        case Role::vector: {
            // A row that was not read whole (spread over lines, say): its text now.
            const auto v = numbers(text, line, "a number");
            on_row(role == Role::row ? 'r' : 'v', v.data(), v.size(), line);
            break;
        }
        case Role::array:
            array_end(line);
            break;
        case Role::eigenvalues:
            if (!a_.started || a_.kind != Kind::eigenvalues)
                fail(line,
                     "expected the band energies (<array> with <set>) in <eigenvalues>, "
                     "found none");
            break;
        case Role::dos:
            if (dos_) dos_done(line);
            break;
        default:
            break;
    }
    (void)parent;
    if (role == Role::atominfo && atoms_only_) done_ = true;
}

void VasprunParser::on_row(char row, const double* v, std::size_t n, long line,
                           const std::int16_t* codes) {
    if (frames_.empty()) return;
    const Role parent = frames_.back().role;
    if (parent == Role::set) {
        if (row == 'r') array_row(v, n, line, codes);
        return;
    }
    if (row == 'v') vector_row(parent, v, n, line);
}

void VasprunParser::vector_row(Role parent, const double* v, std::size_t n, long line) {
    auto three = [&](const char* what) {
        if (n != 3)
            fail(line, std::string("expected three coordinates in ") + what + ", found " +
                           std::to_string(n) + " numbers");
        return Vec3{v[0], v[1], v[2]};
    };
    switch (parent) {
        case Role::kpointlist:
            result.kpoints.coords.push_back(three("a k-point of <varray name=\"kpointlist\">"));
            break;
        case Role::weights:
            if (n != 1)
                fail(line, "expected one weight in a row of <varray name=\"weights\">, found " +
                               std::to_string(n) + " numbers");
            result.kpoints.weights.push_back(v[0]);
            break;
        case Role::generation:
            result.kpoints.points.push_back(three("a point of the line-mode <generation>"));
            break;
        case Role::basis:
            if (structure_.basis.size() == 3)
                fail(line, "expected three lattice vectors in <varray name=\"basis\">, found more");
            structure_.basis.push_back(three("a lattice vector of <varray name=\"basis\">"));
            break;
        case Role::positions:
            structure_.positions.push_back(three("a position of <varray name=\"positions\">"));
            break;
        default:
            break;
    }
}

void VasprunParser::table_row_done(long line) {
    ++table_.rows;
    auto column = [&](std::string_view field) -> std::size_t {
        for (std::size_t c = 0; c < table_.fields.size(); ++c)
            if (table_.fields[c] == field) return c;
        fail(line, "expected the field \"" + std::string(field) + "\" in the <array name=\"" +
                       (table_.types ? "atomtypes" : "atoms") + "\"> of <atominfo>, found none");
    };
    if (table_.cells.size() != table_.fields.size())
        fail(line, "expected " + std::to_string(table_.fields.size()) +
                       " cells (one per <field>) in the row, found " +
                       std::to_string(table_.cells.size()));
    if (!table_.types) {
        ++atom_rows_;
        long long type = 0;
        const std::string& t = table_.cells[column("atomtype")];
        if (!scan::token_whole(t, type) || type < 1 || (types_count_ >= 0 && type > types_count_))
            fail(line, "expected the species number of the ion (1 to " +
                           std::to_string(std::max<long long>(types_count_, 1)) + "), found " +
                           xml_quote(t));
        return;
    }
    long long count = 0;
    const std::string& c = table_.cells[column("atomspertype")];
    if (!scan::token_whole(c, count) || count < 0 || count > 100000000)
        fail(line,
             "expected the number of ions of the species (a whole number), found " + xml_quote(c));
    std::string name = table_.cells[column("element")];
    if (name.empty()) fail(line, "expected the name of the species, found an empty cell");
    result.species.push_back(std::move(name));
    result.counts.push_back(static_cast<int>(count));
}

void VasprunParser::atominfo_done(long line) {
    const long long sum = std::accumulate(result.counts.begin(), result.counts.end(), 0LL);
    if (types_count_ >= 0 && static_cast<long long>(result.species.size()) != types_count_)
        fail(line, "expected " + std::to_string(types_count_) +
                       " species in <array name=\"atomtypes\"> (as <types> says), found " +
                       std::to_string(result.species.size()));
    if (result.species.empty())
        fail(line, "expected the species (<array name=\"atomtypes\">) in <atominfo>, found none");
    if (atoms_count_ >= 0 && sum != atoms_count_)
        fail(line, "expected the ions of the species to add up to " + std::to_string(atoms_count_) +
                       " (as <atoms> says), found " + std::to_string(sum));
    if (atom_rows_ != 0 && static_cast<long long>(atom_rows_) != sum)
        fail(line, "expected " + std::to_string(sum) +
                       " rows in <array name=\"atoms\"> (one per ion), found " +
                       std::to_string(atom_rows_));
    ni_ = static_cast<std::size_t>(sum);
    have_atominfo_ = true;
    atoms.species = result.species;
    atoms.counts = result.counts;
}

void VasprunParser::structure_done(long line) {
    if (structure_.basis.size() != 3)
        fail(line,
             "expected three lattice vectors (<varray name=\"basis\">) in the <structure> "
             "of line " +
                 std::to_string(structure_.line) + ", found " +
                 std::to_string(structure_.basis.size()));
    if (have_atominfo_ && structure_.positions.size() != ni_)
        fail(line, "expected " + std::to_string(ni_) +
                       " positions (one per ion of <atominfo>) in the <structure> of line " +
                       std::to_string(structure_.line) + ", found " +
                       std::to_string(structure_.positions.size()));
    if (structure_.name == "finalpos")
        final_structure_ = structure_;
    else
        last_structure_ = structure_;
}

void VasprunParser::array_start(Kind kind, long line) {
    a_ = ArrayRead{};
    a_.kind = kind;
    a_.line = line;
    if (kind == Kind::eigenvalues) {
        // A later <eigenvalues> (of a later ionic step) replaces the earlier one, with the
        // projections read for it.
        have_eigenvalues_ = false;
        eigenvalues_line_ = line;
        result.channels.clear();
        result.projected = false;
        eig_energy_.clear();
        eig_occ_.clear();
    }
}

void VasprunParser::begin_arrays(long line) {
    const std::vector<std::string>* want = nullptr;
    static const std::vector<std::string> eig_dims{"band", "kpoint", "spin"},
        proj_dims{"ion", "band", "kpoint", "spin"}, total_dims{"gridpoints", "spin"},
        partial_dims{"gridpoints", "spin", "ion"};
    switch (a_.kind) {
        case Kind::eigenvalues:
            want = &eig_dims;
            break;
        case Kind::projected:
            want = &proj_dims;
            break;
        case Kind::dos_total:
            want = &total_dims;
            break;
        case Kind::dos_partial:
            want = &partial_dims;
            break;
    }
    if (a_.dims != *want) {
        std::string w, f;
        for (const auto& d : *want) w += (w.empty() ? "" : ", ") + d;
        for (const auto& d : a_.dims) f += (f.empty() ? "" : ", ") + d;
        fail(line, std::string("expected the dimensions ") + w + " in the <array> of " +
                       kind_tag(a_.kind) + " (line " + std::to_string(a_.line) + "), found " +
                       (f.empty() ? std::string("none") : f));
    }
    auto fields_text = [&] {
        std::string f;
        for (const auto& d : a_.fields) f += (f.empty() ? "" : " ") + d;
        return f.empty() ? std::string("none") : "\"" + f + "\"";
    };
    a_.size.fill(0);
    a_.limit.fill(0);
    a_.limit[0] = 1 << 20;  // the outermost set: any number of spins or ions, checked at its end
    switch (a_.kind) {
        case Kind::eigenvalues:
            if (a_.fields.size() < 2 || a_.fields[0] != "eigene" || a_.fields[1] != "occ")
                fail(line,
                     "expected the fields \"eigene occ\" in the <array> of <eigenvalues>, "
                     "found " +
                         fields_text());
            if (!have_kpoints_) fail(line, "expected <kpoints> before <eigenvalues>, found none");
            a_.limit[0] = 2;
            a_.size[1] = a_.limit[1] = result.kpoints.coords.size();
            break;
        case Kind::projected: {
            if (!have_eigenvalues_)
                fail(line, "expected <eigenvalues> before <projected>, found none");
            if (!have_atominfo_) fail(line, "expected <atominfo> before <projected>, found none");
            if (a_.fields.empty())
                fail(line,
                     "expected the orbital columns (<field>) in the <array> of "
                     "<projected>, found none");
            no_ = a_.fields.size();
            // Spin sets: those of the band energies, or the four components (total, mx, my,
            // mz) of a non-collinear run, which has one set of band energies.
            const bool may_be_nc = nspin_ == 1 && noncollinear_param_.value_or(true);
            a_.limit[0] = nspin_ == 2 ? 2 : may_be_nc ? 4 : 1;
            if (nspin_ == 2 || !noncollinear_param_.value_or(true)) a_.size[0] = nspin_;
            if (nspin_ == 1 && noncollinear_param_.value_or(false)) a_.size[0] = 4;
            a_.size[1] = a_.limit[1] = nk_;
            a_.size[2] = a_.limit[2] = nb_;
            a_.size[3] = a_.limit[3] = ni_;
            check_room(static_cast<double>(a_.size[0] != 0 ? a_.size[0] : 1) *
                           static_cast<double>(nk_) * static_cast<double>(nb_) *
                           static_cast<double>(ni_),
                       "<projected>", line);
            keep_projections_ = options_.projections;
            projected_channels_.clear();
            projected_channels_.resize(nspin_);
            for (Energy& e : projected_channels_) {
                e.DOS_elements = zero_array(nb_, nk_, ni_);
                e.DOS_orbitals = zero_array(nb_, nk_, no_);
                e.totDOS = zero_array(nb_, nk_);
                if (keep_projections_) e.projections = zero_fixed_projections(nb_, nk_, ni_, no_);
                e.orbital_names = a_.fields;
            }
            break;
        }
        case Kind::dos_total:
            if (a_.fields != std::vector<std::string>{"energy", "total", "integrated"})
                fail(line,
                     "expected the fields \"energy total integrated\" in the <array> of "
                     "the total DOS, found " +
                         fields_text());
            a_.limit[0] = 2;
            dos_->total.clear();
            dos_->integrated.clear();
            dos_energy_.clear();
            break;
        case Kind::dos_partial: {
            if (a_.fields.size() < 2 || a_.fields[0] != "energy")
                fail(line,
                     "expected the fields \"energy\" and the orbital columns in the <array> "
                     "of the partial DOS, found " +
                         fields_text());
            if (dos_->total.empty())
                fail(line, "expected the total DOS (<total>) before <partial>, found none");
            if (!have_atominfo_) fail(line, "expected <atominfo> before <dos>, found none");
            const std::size_t spins = dos_->total.size(), points = dos_->energy.size();
            check_room(
                static_cast<double>(spins) * static_cast<double>(ni_) * static_cast<double>(points),
                "the partial DOS", line);
            a_.size[0] = a_.limit[0] = ni_;
            a_.limit[1] = spins == 2 ? 2 : 4;
            if (spins == 2) a_.size[1] = 2;
            a_.size[2] = a_.limit[2] = points;
            dos_->orbital_names.assign(a_.fields.begin() + 1, a_.fields.end());
            dos_->partial.clear();
            for (std::size_t sp = 0; sp < spins; ++sp)
                dos_->partial.push_back(zero_array(ni_, points, a_.fields.size() - 1));
            break;
        }
    }
}

// Counts that promise more rows than the file can hold are refused before memory is taken for
// them: a row of numbers takes at least 8 bytes of text ("<r>0</r>").
void VasprunParser::check_room(double rows, const char* block, long line) const {
    if (rows * 8.0 > text_bound_)
        fail(line, std::string("expected a file large enough for the rows of ") + block + " (" +
                       std::to_string(static_cast<long long>(rows)) +
                       " by the counts read before it), found a file of " +
                       std::to_string(static_cast<long long>(file_bytes_)) + " bytes");
}

void VasprunParser::array_set_start(long line) {
    if (!a_.started) {
        a_.started = true;
        begin_arrays(line);
    }
    const int level = a_.depth + 1;
    if (level > a_.row_level())
        fail(line, std::string("expected the rows (<r>) of ") + set_path() + " of " +
                       kind_tag(a_.kind) + ", found a further <set>");
    if (level == 0) {
        if (a_.count[0] != 0 || a_.index[0] != 0)
            fail(line, std::string("expected one outermost <set> in the <array> of ") +
                           kind_tag(a_.kind) + ", found another");
        a_.index[0] = 1;  // the outermost set was met
    } else {
        const auto parent = static_cast<std::size_t>(level - 1);
        const std::size_t idx = a_.count[parent]++;
        const std::size_t lim = a_.limit[parent];
        if (lim != 0 && idx >= lim)
            fail(line, "expected " + std::to_string(lim) + " " + level_name(level) + " sets in " +
                           set_path() + " of " + kind_tag(a_.kind) + ", found more");
        a_.index[static_cast<std::size_t>(level)] = idx;
    }
    a_.count[static_cast<std::size_t>(level)] = 0;
    a_.depth = level;
}

void VasprunParser::array_set_end(long line) {
    const auto level = static_cast<std::size_t>(a_.depth);
    const std::size_t c = a_.count[level];
    const std::size_t want = a_.size[level];
    const bool rows = a_.depth == a_.row_level();
    const std::string what = rows ? a_.dims[0] + " rows (<r>)" : level_name(a_.depth + 1) + " sets";
    if (c == 0)
        fail(line, "expected " + what + " in " + set_path() + " of " + kind_tag(a_.kind) +
                       ", found none");
    if (want != 0 && c != want)
        fail(line, "expected " + std::to_string(want) + " " + what + " in " + set_path() + " of " +
                       kind_tag(a_.kind) + ", found " + std::to_string(c));
    a_.size[level] = c;
    --a_.depth;
}

void VasprunParser::array_row(const double* v, std::size_t n, long line,
                              const std::int16_t* codes) {
    const int rl = a_.row_level();
    if (a_.depth != rl)
        fail(line, std::string("expected a <set> in ") + set_path() + " of " + kind_tag(a_.kind) +
                       ", found a row (<r>)");
    const auto level = static_cast<std::size_t>(rl);
    const std::size_t r = a_.count[level]++;
    if (a_.limit[level] != 0 && r >= a_.limit[level]) [[unlikely]]
        fail(line, "expected " + std::to_string(a_.limit[level]) + " " + a_.dims[0] +
                       " rows (<r>) in " + set_path() + " of " + kind_tag(a_.kind) +
                       ", found more");
    if (n != a_.fields.size()) [[unlikely]] {
        std::string f;
        for (const auto& d : a_.fields) f += (f.empty() ? "" : " ") + d;
        fail(line, "expected " + std::to_string(a_.fields.size()) + " numbers (" + f + ") in row " +
                       std::to_string(r + 1) + " of " + set_path() + " of " + kind_tag(a_.kind) +
                       ", found " + std::to_string(n));
    }
    switch (a_.kind) {
        case Kind::eigenvalues:
            eig_energy_.push_back(v[0]);
            eig_occ_.push_back(v[1]);
            break;
        case Kind::projected: {
            const std::size_t s = a_.index[1], k = a_.index[2], b = a_.index[3];
            double sum = 0;
            if (s == 0 || (s == 1 && nspin_ == 2)) [[likely]] {
                Energy& e = projected_channels_[s];
                double* orb = &e.DOS_orbitals.data[(b * nk_ + k) * no_];
                for (std::size_t c = 0; c < n; ++c) {
                    orb[c] += v[c];
                    sum += v[c];
                }
                e.DOS_elements.data[(b * nk_ + k) * ni_ + r] = sum;
                e.totDOS.data[b * nk_ + k] += sum;
                if (keep_projections_)
                    keep_projections(e.projections, ((b * nk_ + k) * ni_ + r) * no_, v, codes, n);
            } else if (s == 3) {
                Energy& e = projected_channels_[0];
                if (e.mz_total.data.empty()) e.mz_total = zero_array(nb_, nk_);
                for (std::size_t c = 0; c < n; ++c) sum += v[c];
                e.mz_total.data[b * nk_ + k] += sum;
            }
            break;
        }
        case Kind::dos_total: {
            const std::size_t s = a_.index[1];
            if (dos_->total.size() <= s) {
                dos_->total.resize(s + 1);
                dos_->integrated.resize(s + 1);
                dos_energy_.resize(s + 1);
            }
            dos_energy_[s].push_back(v[0]);
            dos_->total[s].push_back(v[1]);
            dos_->integrated[s].push_back(v[2]);
            break;
        }
        case Kind::dos_partial: {
            const std::size_t i = a_.index[1], s = a_.index[2];
            if (s < dos_->partial.size()) {
                Array3& p = dos_->partial[s];
                std::memcpy(&p.data[(i * p.n1 + r) * p.n2], v + 1, (n - 1) * sizeof(double));
            }
            break;
        }
    }
}

// The numbers of an ion row kept from `at` on: as ten-thousandths while every number of the
// file is one, else (from the first that is not, for every channel) as doubles. `codes`: the
// row's numbers as ten-thousandths, read so from their text, or nullptr.
void VasprunParser::keep_projections(Projections& p, std::size_t at, const double* v,
                                     const std::int16_t* codes, std::size_t n) {
    if (p.is_fixed()) [[likely]] {
        std::int16_t* out = p.fixed.data() + at;
        if (codes) [[likely]] {
            std::memcpy(out, codes, n * sizeof(std::int16_t));
            return;
        }
        std::size_t c = 0;
        while (c < n && Projections::encode(v[c], out[c])) ++c;
        if (c == n) [[likely]]
            return;
        for (Energy& e : projected_channels_) e.projections.to_doubles();
    }
    std::memcpy(p.doubles.data() + at, v, n * sizeof(double));
}

void VasprunParser::array_end(long line) {
    if (!a_.started)
        fail(line, std::string("expected the <set> of the <array> of ") + kind_tag(a_.kind) +
                       ", found none");
    if (a_.index[0] == 0 || a_.depth != -1)
        fail(line, std::string("expected the sets of the <array> of ") + kind_tag(a_.kind) +
                       " to be closed");
    switch (a_.kind) {
        case Kind::eigenvalues:
            eigenvalues_done(line);
            break;
        case Kind::projected:
            projected_done(line);
            break;
        case Kind::dos_total: {
            for (std::size_t s = 1; s < dos_energy_.size(); ++s)
                if (dos_energy_[s] != dos_energy_[0])
                    fail(line,
                         "expected the same energy grid in both spin sets of the total "
                         "DOS, found another in spin " +
                             std::to_string(s + 1));
            dos_->energy = dos_energy_.empty() ? std::vector<double>() : dos_energy_[0];
            break;
        }
        case Kind::dos_partial: {
            const std::size_t spins = a_.size[1];
            if (dos_->total.size() == 1 && spins != 1 && spins != 4)
                fail(line,
                     "expected 1 spin set per ion in the partial DOS (or 4, the "
                     "components of a non-collinear run), found " +
                         std::to_string(spins));
            dos_->noncollinear = spins == 4;
            break;
        }
    }
}

void VasprunParser::eigenvalues_done(long line) {
    nspin_ = a_.size[0];
    nk_ = a_.size[1];
    nb_ = a_.size[2];
    (void)line;
    result.channels.assign(nspin_, Energy{});
    for (std::size_t s = 0; s < nspin_; ++s) {
        Energy& e = result.channels[s];
        e.file = file_;
        e.kpts.resize(nk_);
        for (std::size_t k = 0; k < nk_; ++k) e.kpts[k] = static_cast<double>(k + 1);
        e.coord = result.kpoints.coords;
        e.weight = result.kpoints.weights;
        e.energy = Array2(nb_, nk_);
        e.occ = Array2(nb_, nk_);
        for (std::size_t k = 0; k < nk_; ++k)
            for (std::size_t b = 0; b < nb_; ++b) {
                const std::size_t at = (s * nk_ + k) * nb_ + b;
                e.energy(b, k) = eig_energy_[at];
                e.occ(b, k) = eig_occ_[at];
            }
        // Plain bands until projections are read: every state counts whole.
        e.totDOS = Array2(nb_, nk_);
        std::fill(e.totDOS.data.begin(), e.totDOS.data.end(), 1.0);
        e.DOS_elements = Array3(nb_, nk_, 0);
        e.DOS_orbitals = Array3(nb_, nk_, 0);
    }
    std::vector<double>().swap(eig_energy_);
    std::vector<double>().swap(eig_occ_);
    have_eigenvalues_ = true;
    result.noncollinear = nspin_ == 1 && noncollinear_param_.value_or(false);
}

void VasprunParser::projected_done(long line) {
    const std::size_t spins = a_.size[0];
    if (nspin_ == 1 && spins != 1 && spins != 4)
        fail(line,
             "expected 1 spin set in <projected> (or 4, the components of a non-collinear "
             "run), found " +
                 std::to_string(spins));
    result.noncollinear = spins == 4;
    for (std::size_t s = 0; s < nspin_; ++s) {
        Energy& e = result.channels[s];
        Energy& p = projected_channels_[s];
        e.totDOS = std::move(p.totDOS);
        e.DOS_elements = std::move(p.DOS_elements);
        e.DOS_orbitals = std::move(p.DOS_orbitals);
        e.orbital_names = std::move(p.orbital_names);
        e.projections = std::move(p.projections);
        e.mz_total = std::move(p.mz_total);
    }
    projected_channels_.clear();
    result.projected = true;
}

void VasprunParser::dos_done(long line) {
    (void)line;
    if (dos_->total.empty()) {
        dos_.reset();  // a <dos> without densities: only its Fermi energy is kept
        return;
    }
    result.dos = std::move(*dos_);
    dos_.reset();
}

void VasprunParser::finish(const XmlTokenizer& tokenizer, long line) {
    if (atoms_only_) fail(line, "expected <atominfo> (the species), found the end of the file");
    tokenizer.finish(line);
    if (!tokenizer.root_closed()) {
        // The innermost block open, not the set or row of numbers in it.
        std::string inside;
        const auto& open = tokenizer.open();
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            const std::string& n = it->name;
            if (n == "set" || n == "array" || n == "varray" || n == "r" || n == "v" || n == "rc" ||
                n == "c" || n == "i" || n == "field" || n == "dimension")
                continue;
            inside = " inside <" + n + "> (opened on line " + std::to_string(it->line) + ")";
            break;
        }
        fail(line, "expected </modeling> at the end of vasprun.xml, found the end of the file" +
                       inside + "; the run stopped before its end, or the file was cut short");
    }
    if (!have_eigenvalues_)
        fail(line,
             "expected the band energies (<eigenvalues> in a <calculation>), found none; "
             "the run wrote no bands");
    if (!have_atominfo_) fail(line, "expected <atominfo> (the species), found none");
    const std::optional<StructureRead>& s = final_structure_ ? final_structure_ : last_structure_;
    Structure& st = result.structure;
    st.file = file_;
    st.comment = system_;
    st.species = result.species;
    st.counts = result.counts;
    if (s) {
        for (int r = 0; r < 3; ++r) st.lattice.a[static_cast<std::size_t>(r)] = s->basis[r];
        st.lattice.scale = 1.0;
        st.positions = s->positions;
    }
}

}  // namespace

namespace {

void run_parser(const std::string& path, const VasprunOptions& options, bool atoms_only,
                const std::function<void(VasprunParser&)>& take) {
    InputStream in(path);
    // A file that is not regular (a pipe) gives no size: its counts are not held to it.
    const double bytes = static_cast<double>(in.size_on_disk());
    const double bound = in.size_on_disk() == 0 ? 1e300
                         : in.compressed()      ? bytes * 1032.0  // deflate's largest ratio
                                                : bytes;
    VasprunParser parser(path, options, atoms_only, bytes, bound);
    XmlTokenizer tokenizer(path);
    long line = 1;         // of the line being read
    bool at_start = true;  // no piece of the current line read yet
    ChunkPipelineOptions po;
    po.chunk_bytes = options.chunk_bytes;
    po.threads = options.threads;
    run_chunk_pipeline<XmlLines>(
        in, po,
        [ten_thousandths = options.projections](const TextChunk<XmlLines>& c, XmlLines& out) {
            prepare_xml_lines(c.text(), c.ends_line, out, ten_thousandths);
        },
        [&](TextChunk<XmlLines>& c) -> bool {
            const char* base = c.bytes.data();
            const double* values = c.prepared.values.get();
            const std::int16_t* codes = c.prepared.ten_thousandths.get();
            for (const XmlLines::Line& l : c.prepared.lines) {
                if (l.row && tokenizer.takes_row()) [[likely]]
                    parser.on_row(l.row, values + l.value, l.count, line,
                                  l.fixed ? codes + l.value : nullptr);
                else
                    tokenizer.feed(std::string_view(base + l.begin, l.length), l.ended, line,
                                   parser);
                if (parser.done()) return false;
                if (l.ended) ++line;
                at_start = l.ended;
            }
            if (c.error) {
                try {
                    std::rethrow_exception(c.error);
                } catch (const Error& e) {
                    if (e.line() != 0) throw;
                    throw Error(path, line, e.reason());
                }
            }
            // The number of the last line of the file.
            if (c.last) parser.finish(tokenizer, at_start && line > 1 ? line - 1 : line);
            return true;
        });
    take(parser);
}

}  // namespace

Vasprun read_vasprun(const std::string& path, const VasprunOptions& options) {
    Vasprun out;
    run_parser(path, options, false, [&](VasprunParser& p) { out = std::move(p.result); });
    return out;
}

VasprunAtoms read_vasprun_atoms(const std::string& path) {
    VasprunOptions options;
    options.dos = false;
    options.threads = 1;
    options.chunk_bytes = std::size_t{64} << 10;
    VasprunAtoms out;
    run_parser(path, options, true, [&](VasprunParser& p) { out = std::move(p.atoms); });
    return out;
}

}  // namespace orvalis
