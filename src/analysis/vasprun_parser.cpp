// The markup of vasprun.xml: the role of each element, the texts and vectors it holds, the
// species of <atominfo>, the structures, and the checks at the end of the file.
#include "analysis/vasprun_parser.hpp"

#include <algorithm>
#include <numeric>

#include "analysis/number_scan.hpp"

namespace orvalis::vasprun_detail {

// Decides what an element is from its parent's role, its name and its "name" attribute, so the
// same tag can mean different things in different blocks. It is more than a lookup: it also starts
// tables, arrays and sets and clears the cells of a row, so on_start must call it once per start
// tag and in file order.
Role VasprunParser::role_of(Role parent, std::string_view name, std::string_view attributes,
                            long line) {
    // An element without a "name" attribute matches no wanted name; blanks around the value do not
    // count.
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
                // The rows already stored tell whether the block was met before. A second list
                // would otherwise be appended to the first, and coordinates and weights would no
                // longer belong together by index.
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
            // A separator takes the role of <parameters> itself, so LNONCOLLINEAR is found at
            // whatever depth the separators nest.
            if (name == "separator") return Role::parameters;
            if (name == "i" && named("LNONCOLLINEAR")) return Role::noncollinear;
            return Role::other;
        case Role::atominfo:
            if (name == "atoms") return Role::atoms_count;
            if (name == "types") return Role::types_count;
            if (name == "array" && (named("atoms") || named("atomtypes"))) {
                // Fields and rows start afresh for each table; those of the "atoms" array would
                // otherwise stay in front of the columns of "atomtypes".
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
                // The cells are gathered one by one until the row closes, where table_row_done
                // compares their number with that of the fields.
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
            // Structures inside a <calculation> are read like those at the top level;
            // structure_done decides which one is kept.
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
            // The test stands after the one for "efermi", so the Fermi energy is read even when
            // the densities are not asked for. The densities then get the role `other`, and their
            // rows are dropped.
            if (!options_.dos) return Role::other;
            if (name == "total") return Role::dos_total;
            if (name == "partial") return Role::dos_partial;
            return Role::other;
        case Role::dos_total:
        case Role::dos_partial:
            if (name == "array") {
                // Both blocks hold the same markup; the parent's role is what tells which
                // dimensions and fields begin_arrays will demand.
                array_start(parent == Role::dos_total ? Kind::dos_total : Kind::dos_partial, line);
                return Role::array;
            }
            return Role::other;
        case Role::array:
            // The first <set> has the dimensions and fields checked and the storage sized from
            // them, so a name added later would no longer agree with the counts in use.
            if ((name == "dimension" || name == "field") && a_.started)
                fail(line, "expected the <" + std::string(name) + "> elements of the <array> of " +
                               kind_tag(a_.kind) + " before its <set>, found one after it");
            if (name == "dimension") return Role::dimension;
            if (name == "field") return Role::field;
            if (name == "set") {
                // Opens the set in the array state before on_start pushes its frame; array_set_end
                // undoes it when on_end pops that frame. The depth kept there must follow the
                // nesting of the tags.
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

// Gives the element its role, prepares the state its contents are read into and pushes its frame.
// The result is true for just those roles whose text on_end goes on to use, so a role that newly
// needs its text must be added to the second switch as well.
bool VasprunParser::on_start(std::string_view name, std::string_view attributes, long line) {
    Role role;
    if (frames_.empty()) {
        if (name != "modeling")
            fail(line, "expected <modeling>, the root element of vasprun.xml, found <" +
                           std::string(name) + ">");
        role = Role::modeling;
    } else {
        const Role parent = frames_.back().role;
        // `other` is inherited by the whole subtree. Elements in an ignored block therefore cannot
        // be mistaken for known ones by name, and role_of does not run its side effects for them.
        role = parent == Role::other ? Role::other : role_of(parent, name, attributes, line);
    }
    switch (role) {
        case Role::kpoints:
        // The counter is tested before it is raised: 0 lets the first block pass, 1 refuses the
        // second.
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
            // A missing "param" becomes an empty text, which is not the line mode that on_end
            // tests for.
            result.kpoints.generation =
                std::string(xml_trim(xml_attribute(attributes, "param").value_or("")));
            break;
        case Role::structure:
            // The line of the start tag is kept because the checks run at the end tag, and their
            // messages name the line where the block began.
            structure_ = StructureRead{};
            structure_.name = xml_trim(xml_attribute(attributes, "name").value_or(""));
            structure_.line = line;
            break;
        case Role::eigenvalues:
            // Forgets the array read last, so that the check at </eigenvalues> cannot be met by an
            // array of an earlier block when this one holds none.
            a_ = ArrayRead{};
            break;
        case Role::dos:
            // Each <dos> is gathered in a record of its own and handed over by dos_done, so the
            // densities of a later calculation replace those of an earlier one. Without the option
            // `dos_` stays empty, which on_end tests before touching it.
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

// Reads the numbers of a text up to its end and refuses the first token that is not one, quoting
// it with the text around it. A blank text gives an empty vector and no error; checking how many
// numbers came is left to the caller.
std::vector<double> VasprunParser::numbers(std::string_view text, long line,
                                           const char* what) const {
    std::vector<double> out;
    const char* p = text.data();
    const char* e = p + text.size();
    for (;;) {
        p = scan::skip_blanks(p, e);
        if (p == e) break;
        // The start of the token is kept for the message, as the scan may have moved `p` before it
        // failed.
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

// Acts on an element once its contents are complete. Children end before their parents, so the
// counts compared here and in the *_done methods are final for the block being closed.
void VasprunParser::on_end(std::string_view name, std::string_view text, long line) {
    (void)name;
    const Role role = frames_.back().role;
    // The frame goes before the role is acted on: on_row takes the last frame for the parent of
    // the row, and would find the row itself there otherwise.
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
            // The upper bound keeps the cast to int in range, whose largest value is 2147483647
            // where int has 32 bits.
            if (d < 1 || d > 1000000000)
                fail(line, "expected at least 1 k-point per line, found " + std::to_string(d));
            result.kpoints.divisions = static_cast<int>(d);
            break;
        }
        case Role::noncollinear: {
            const std::string t = xml_decode(xml_trim(text));
            if (t != "T" && t != "F")
                fail(line, "expected T or F for LNONCOLLINEAR, found " + xml_quote(t));
            // The setting stays unset when the file does not give it, and that differs from F:
            // begin_arrays then allows either 1 or 4 spin sets in <projected> for a run with one
            // set of band energies, while F allows 1 and T demands 4.
            noncollinear_param_ = t == "T";
            break;
        }
        case Role::atoms_count:
            atoms_count_ = whole("the number of ions (a whole number)");
            // Later checks take a negative count for "not given" and skip the comparison, so a
            // negative number in the file must not get through. The count of species follows the
            // same rule.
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
            // The two lists can come in either order, so their lengths are compared when the block
            // closes. Channels take coordinates and weights side by side, one of each per k-point.
            if (result.kpoints.weights.size() != result.kpoints.coords.size())
                fail(line, "expected a weight for each of the " +
                               std::to_string(result.kpoints.coords.size()) +
                               " k-points of <varray name=\"kpointlist\">, found " +
                               std::to_string(result.kpoints.weights.size()) + " weights");
            if (result.kpoints.coords.empty())
                fail(line,
                     "expected the k-points (<varray name=\"kpointlist\">) in <kpoints>, "
                     "found none");
            // From here on begin_arrays accepts band energies, whose number of k-points it takes
            // from this list.
            have_kpoints_ = true;
            break;
        case Role::generation:
            // Other kinds of generation need neither divisions nor points here. Since fewer than 1
            // division is refused when read, a 0 can only mean that none was given.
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
            // A later <calculation> overwrites the value of an earlier one, so the last one read
            // stands.
            result.efermi = v[0];
            // `dos_` is filled between <dos> and </dos> when densities were asked for; its copy
            // travels with them through dos_done.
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
            // The state of an array outlives its end tag, so it can still be examined here.
            // on_start cleared it at <eigenvalues>, so a started array of this kind must have come
            // from inside this block.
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
    // When just the species are wanted the reading is over here. finish relies on it: reaching the
    // end of the file in this mode means that no <atominfo> was completed.
    if (role == Role::atominfo && atoms_only_) done_ = true;
}

// Sends a row of numbers to where its parent stores it; the last frame must be that parent and not
// the row. Rows in ignored blocks end here, since `other` is neither a set nor a parent vector_row
// knows. The packed bytes matter to array_row alone, which can store them without encoding the
// numbers again.
void VasprunParser::on_row(char row, const double* v, std::size_t n, long line,
                           const std::uint8_t* packed, std::size_t packed_length) {
    if (frames_.empty()) return;
    const Role parent = frames_.back().role;
    if (parent == Role::set) {
        if (row == 'r') array_row(v, n, line, packed, packed_length);
        return;
    }
    if (row == 'v') vector_row(parent, v, n, line);
}

void VasprunParser::vector_row(Role parent, const double* v, std::size_t n, long line) {
    // The count is checked before the three are taken, so a short row is refused rather than read
    // past its end.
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
            // The fourth vector is refused as it comes, with its own line; fewer than three are
            // noticed by structure_done at the end of the block. finish can therefore copy exactly
            // three.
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

// Takes a finished row of one of the two tables of <atominfo>. Rows of "atomtypes" give the
// species and their ion counts, in file order; rows of "atoms" are checked and counted but store
// nothing.
void VasprunParser::table_row_done(long line) {
    ++table_.rows;
    // Columns are found by the name of their field, so their order in the file does not matter. A
    // field that is absent is an error and yields no index.
    auto column = [&](std::string_view field) -> std::size_t {
        for (std::size_t c = 0; c < table_.fields.size(); ++c)
            if (table_.fields[c] == field) return c;
        fail(line, "expected the field \"" + std::string(field) + "\" in the <array name=\"" +
                       (table_.types ? "atomtypes" : "atoms") + "\"> of <atominfo>, found none");
    };
    // Must come before the look-ups below: `column` gives an index into the fields, which is valid
    // for the cells because both have the same length.
    if (table_.cells.size() != table_.fields.size())
        fail(line, "expected " + std::to_string(table_.fields.size()) +
                       " cells (one per <field>) in the row, found " +
                       std::to_string(table_.cells.size()));
    if (!table_.types) {
        ++atom_rows_;
        long long type = 0;
        const std::string& t = table_.cells[column("atomtype")];
        // Species are numbered from 1. With 2 species given, "2" passes and "0" or "3" is refused;
        // when <types> was not read, there is no upper limit.
        if (!scan::token_whole(t, type) || type < 1 || (types_count_ >= 0 && type > types_count_))
            fail(line, "expected the species number of the ion (1 to " +
                           std::to_string(std::max<long long>(types_count_, 1)) + "), found " +
                           xml_quote(t));
        return;
    }
    long long count = 0;
    const std::string& c = table_.cells[column("atomspertype")];
    // The limit of a hundred million keeps the cast to int below in range.
    if (!scan::token_whole(c, count) || count < 0 || count > 100000000)
        fail(line,
             "expected the number of ions of the species (a whole number), found " + xml_quote(c));
    std::string name = table_.cells[column("element")];
    if (name.empty()) fail(line, "expected the name of the species, found an empty cell");
    result.species.push_back(std::move(name));
    result.counts.push_back(static_cast<int>(count));
}

// Compares the separate statements of <atominfo> with one another. For species of 4 and 8 ions,
// <types> must say 2, <atoms> must say 12 and the "atoms" table must have 12 rows; a number the
// file does not give is not compared.
void VasprunParser::atominfo_done(long line) {
    // The 0LL makes the sum a long long. Counts of up to 100000000 each fit an int, but 30 such
    // species add up to 3000000000, which a 32-bit int cannot hold.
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
    // No rows at all count as a table that was left out, which is accepted.
    if (atom_rows_ != 0 && static_cast<long long>(atom_rows_) != sum)
        fail(line, "expected " + std::to_string(sum) +
                       " rows in <array name=\"atoms\"> (one per ion), found " +
                       std::to_string(atom_rows_));
    // The number of ions sizes the projections and the partial DOS, so begin_arrays refuses both
    // until the flag below is set.
    ni_ = static_cast<std::size_t>(sum);
    have_atominfo_ = true;
    // Copied and not moved, since finish still reads the lists of `result`.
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
    // The positions can be compared only when <atominfo> came earlier; a structure read before it
    // passes with the number of positions it has.
    if (have_atominfo_ && structure_.positions.size() != ni_)
        fail(line, "expected " + std::to_string(ni_) +
                       " positions (one per ion of <atominfo>) in the <structure> of line " +
                       std::to_string(structure_.line) + ", found " +
                       std::to_string(structure_.positions.size()));
    // The structure named "finalpos" is kept apart, so that no other one can replace it. The
    // others overwrite one another, which leaves the last one read.
    if (structure_.name == "finalpos")
        final_structure_ = structure_;
    else
        last_structure_ = structure_;
}

// Runs at the end of the file: refuses a run without closed root, band energies or species, then
// builds the structure of the result. The cut-short file is tested first, as a missing block would
// often just be a consequence of it.
void VasprunParser::finish(const XmlTokenizer& tokenizer, long line) {
    if (atoms_only_) fail(line, "expected <atominfo> (the species), found the end of the file");
    tokenizer.finish(line);
    if (!tokenizer.root_closed()) {
        // The innermost block open, not the set or row of numbers in it.
        std::string inside;
        const auto& open = tokenizer.open();
        // Walks from the innermost open element outwards. With modeling, calculation, eigenvalues,
        // array, set and r open, it passes over r, set and array and names <eigenvalues> with its
        // line.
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
    // The final positions win over the last structure read. Both can be absent, and then the
    // result has species and counts while its lattice and positions are left as they were.
    const std::optional<StructureRead>& s = final_structure_ ? final_structure_ : last_structure_;
    Structure& st = result.structure;
    st.file = file_;
    st.comment = system_;
    st.species = result.species;
    st.counts = result.counts;
    if (s) {
        for (int r = 0; r < 3; ++r) st.lattice.a[static_cast<std::size_t>(r)] = s->basis[r];
        // The basis vectors are taken over as they stand, so the scale must not change them.
        st.lattice.scale = 1.0;
        st.positions = s->positions;
    }
}

}  // namespace orvalis::vasprun_detail
