#pragma once
// Reading the lines of a PROCAR file by their places in the layout: the header, the k-point
// blocks with their bands, ion rows and total rows, and what follows the last block. Internal to
// the PROCAR reader.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/energy.hpp"
#include "analysis/procar_cursor.hpp"
#include "analysis/procar_numbers.hpp"
#include "analysis/procar_reader.hpp"
#include "common/error.hpp"

namespace orvalis::procar_detail {

// What each band holds besides its band line, column header, ion rows and total row, as set
// by the first band of the file.
struct Layout {
    bool noncollinear = false;  // three more blocks (mx, my, mz) of ion rows and total row
    bool phase = false;         // a header line and phase rows after the last total row
    std::size_t phase_header_tokens = 0;  // "ion", the orbital columns and maybe "tot"
    std::size_t rows_per_ion = 0;         // 2: real parts, then imaginary parts; 1: side by side
    std::size_t phase_numbers = 0;        // numbers after the ion number in a phase row
    bool charge = false;                  // a "charge" line after the phase rows
    std::size_t charge_numbers = 0;
};

// The numbers of one channel of a file whose size is not known (a stream), in the order they are
// read: k-point by k-point, band by band. They grow with what was actually read, whatever the
// header announces; the record's arrays are made from them once every block has been read.
struct Staging {
    std::vector<double> energy, occ, tot, mz, elements, orbitals;
    std::vector<double> projections;  // per ion row its orbital columns, when they are kept
};

// Zeroed arrays of the given shape, their pages mapped before they are first written.
Array2 zeros(std::size_t a, std::size_t b);
Array3 zeros(std::size_t a, std::size_t b, std::size_t c);

// The message for k-point `i` of spin down that is not that of spin up.
std::string spin_down_kpoint_differs(std::size_t i);

// Whether k-point `i` of two records has the same number, coordinates and weight.
bool same_kpoint(const Energy& a, const Energy& b, std::size_t i);

// Reads the lines of one cursor by their places in the layout. The reader that walks a file in
// order reads the header and the first k-point block, which fix the counts and the layout; a
// reader of a run of later blocks starts with a copy of what that one found. Each k-point block
// is read from its k-point line to the start of the next non-blank line, so that a run of
// blocks starts where the blocks before it end.
class Reader {
  public:
    // `staged`, when given, holds two Staging (spin up, spin down): the records are then filled
    // by finish_channel once their blocks have been read.
    Reader(LineCursor& cursor, const std::string& file, Staging* staged = nullptr)
        : cur_(cursor), file_(file), staged_(staged) {}

    // A reader of `cursor` that knows what `first` found, reading spin channel `channel`. At
    // the start of a k-point block this is all a reader holds: a layout that kept more from
    // block to block would have to be carried into the runs as well.
    Reader(LineCursor& cursor, const std::string& file, const Reader& first, std::size_t channel)
        : cur_(cursor),
          file_(file),
          staged_(first.staged_),
          nk_(first.nk_),
          nb_(first.nb_),
          ni_(first.ni_),
          no_(first.no_),
          columns_(first.columns_),
          names_(first.names_),
          channel_(channel),
          keep_projections_(first.keep_projections_),
          title_phase_(first.title_phase_),
          blanks_after_totals_(first.blanks_after_totals_),
          layout_known_(first.layout_known_),
          lay_(first.lay_),
          cut_at_(first.cut_at_) {}

    // Whether the records keep every ion row's orbital columns (Energy::projections); set before
    // read_head.
    void keep_projections(bool keep) { keep_projections_ = keep; }

    // The title, the header and the first k-point block of spin up, into `p`; `first_block` is
    // set to the offset of that block's k-point line.
    void read_head(Procar& p, std::uint64_t& first_block);

    // The arrays of one channel's record; `orbitals` for a spin-down record, whose orbital
    // columns are known from spin up. A staged record gets its arrays from finish_channel.
    void start_channel(Energy& e, bool orbitals);

    // K-point block `i` of the current channel into `e`. `up` is the spin-up record when `e`
    // is that of spin down, whose k-points must be those of spin up; a reader of a run leaves
    // that to the caller and notes the number of each k-point line in `kpoint_lines`.
    void read_kpoint_block(std::size_t i, Energy& e, const Energy* up,
                           std::vector<long>* kpoint_lines);

    // After the last block of spin up: true after the header of spin down, checked against
    // that of spin up, and the blank lines after it; false at the end of the file, or where more
    // k-point blocks follow than the header announces.
    bool read_down_header();

    // After the last block of spin down: nothing but the end of the file, or more k-point blocks
    // than the header announces.
    void read_end();

    // The arrays of the staged record `e` of channel `channel` from its numbers; nothing for a
    // record filled as it was read.
    void finish_channel(Energy& e, std::size_t channel);

    std::string layout_text() const;
    std::size_t nk() const { return nk_; }
    std::size_t nb() const { return nb_; }
    std::size_t ni() const { return ni_; }
    std::size_t channel() const { return channel_; }
    bool noncollinear() const { return lay_.noncollinear; }

  private:
    std::optional<std::string_view> take() { return cur_.next(); }

    // 1-based number of the line that take() returns next.
    long next_at() const { return cur_.next_line_number(); }

    // Whether the line last taken ended with a line end.
    bool taken_line_ended() const { return cur_.line_ended(); }

    [[noreturn]] void fail(long line, const std::string& reason) const {
        throw Error(file_, line, reason);
    }

    // The next line, which must be there. This runs for every line: `what` is a C string and
    // the message is built only on failure.
    std::string_view need(const char* what) {
        auto line = take();
        if (!line) [[unlikely]]
            missing(what);
        return *line;
    }

    [[noreturn, gnu::cold, gnu::noinline]] void missing(const char* what) const {
        fail(next_at(),
             std::string("expected ") + what + ", found the end of the file" + counts_note());
    }

    // One line of any content where the layout has a separator line.
    void skip_separator(const char* what) {
        long at = next_at();
        if (!cur_.skip())
            fail(at,
                 std::string("expected ") + what + ", found the end of the file" + counts_note());
    }

    // A separator line, and the blank lines that follow it.
    void skip_gap(const char* what) {
        skip_separator(what);
        cur_.skip_blank_lines();
    }

    // The blank lines VASP writes after a total row in files with f orbital columns.
    void skip_blanks_after_total() {
        if (blanks_after_totals_) cur_.skip_blank_lines();
    }

    std::string counts_note() const {
        if (nk_ == 0) return "";
        return " (the header announces " + std::to_string(nk_) + " k-points, " +
               std::to_string(nb_) + " bands and " + std::to_string(ni_) + " ions)";
    }

    std::string where(std::size_t band, std::size_t kpt) const {
        return "band " + std::to_string(band + 1) + " of k-point " + std::to_string(kpt + 1) +
               (channel_ == 1 ? " of the spin-down blocks" : "");
    }

    // "the mz block of " for the magnetisation blocks of a non-collinear band.
    static std::string block_name(int block) {
        static const char* names[] = {"", "the mx block of ", "the my block of ",
                                      "the mz block of "};
        return names[block];
    }

    std::string orbital_list() const {
        std::string s;
        for (const auto& n : names_) s += " " + n;
        return s;
    }

    Staging* staging() const { return staged_ ? staged_ + channel_ : nullptr; }

    std::string layout_words() const;

    std::optional<Header> find_next_header(long& at, bool down_may_follow);
    void read_band(std::size_t i, std::size_t j, Energy& e);
    void read_kpoint_line(std::size_t i, Energy& e);
    void read_band_line(std::size_t i, std::size_t j, Energy& e);
    void read_column_header(Energy& e);
    void read_ion_rows(std::size_t i, std::size_t j, int block, Energy& e);
    [[noreturn, gnu::cold, gnu::noinline]] void bad_ion_row(std::size_t i, std::size_t j,
                                                            std::size_t k, int block,
                                                            std::string_view line) const;
    // The orbital columns of the row of ion `k`, into `into` or, for a staged record, `st`.
    void read_ion_columns(std::size_t i, std::size_t j, std::size_t k, std::string_view line,
                          double* into, Staging* st);
    void read_total_row(std::size_t i, std::size_t j, int block, Energy& e);
    void recognise_layout(Energy& e);
    void read_phase_header(std::size_t i, std::size_t j);
    void read_phase_row(std::size_t i, std::size_t j, std::size_t k);
    void read_charge_line(std::size_t i, std::size_t j);

    LineCursor& cur_;
    const std::string& file_;
    Staging* staged_ = nullptr;  // two, when the records are staged
    std::size_t nk_ = 0, nb_ = 0, ni_ = 0, no_ = 0, columns_ = 0;
    std::vector<std::string> names_;    // orbital columns of the first column header
    std::size_t channel_ = 0;           // 0 (spin up, or the only channel), 1 (spin down)
    bool keep_projections_ = false;     // Energy::projections filled from the ion rows
    bool title_phase_ = false;          // the title line says "+ phase"
    bool blanks_after_totals_ = false;  // f orbital columns: blank lines may follow total rows
    bool layout_known_ = false;
    Layout lay_;
    long cut_at_ = 0;  // the line where blocks beyond those the header announces start
    Tokens t_;
};

}  // namespace orvalis::procar_detail
