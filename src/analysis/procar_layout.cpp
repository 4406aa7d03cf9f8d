// Recognising what the bands of a PROCAR file hold besides their ion rows and total row, from
// the first band of the file, and reading those lines (phase rows, charge lines) in every band.
#include "analysis/procar_block_reader.hpp"

namespace orvalis::procar_detail {

std::string Reader::layout_words() const {
    std::string s = lay_.noncollinear
                        ? "four blocks (total, mx, my, mz) of one row per ion and a total row"
                        : "one row per ion and a total row";
    if (lay_.phase)
        s += ", then a phase header and " + std::to_string(lay_.rows_per_ion) +
             (lay_.rows_per_ion == 1 ? " phase row" : " phase rows") + " per ion";
    if (lay_.charge) s += " and a charge line";
    return s;
}
// "ion          s             py  ...": the orbital columns of the column header again, with
// or without "tot" at the end.
void Reader::read_phase_header(std::size_t i, std::size_t j) {
    long at = next_at();
    std::string_view line = need("the header of the phase rows");
    tokenize(line, t_);
    bool ok = t_.count <= Tokens::max && t_.count >= 1 && t_[0] == "ion" &&
              (t_.count == no_ + 1 || (t_.count == no_ + 2 && t_[no_ + 1] == "tot"));
    // The orbital columns of the column header; VASP 5.4.4 writes "dx2-y2" for "x2-y2".
    for (std::size_t c = 0; ok && c < no_; ++c) {
        const std::string_view name = t_[c + 1];
        ok = name == names_[c] ||
             (name.size() == names_[c].size() + 1 && name[0] == 'd' && name.substr(1) == names_[c]);
    }
    if (lay_.phase_header_tokens != 0 && t_.count != lay_.phase_header_tokens) ok = false;
    if (!ok)
        fail(at, "expected the header of the phase rows of " + where(j, i) + " (\"ion" +
                     orbital_list() + "\"), found " + quote(line));
    lay_.phase_header_tokens = t_.count;
}

// One phase row: the ion number and lay_.phase_numbers numbers.
void Reader::read_phase_row(std::size_t i, std::size_t j, std::size_t k) {
    long at = next_at();
    std::string_view line = need("a phase row");
    tokenize(line, t_);
    long long number = 0;
    double v = 0;
    bool ok = t_.count == lay_.phase_numbers + 1 && t_.count <= Tokens::max &&
              read_whole(t_[0], number) && number == static_cast<long long>(k + 1);
    for (std::size_t c = 1; ok && c < t_.count; ++c) ok = read_real(t_[c], v);
    if (!ok)
        fail(at, "expected the phase row of ion " + std::to_string(k + 1) + " of " + where(j, i) +
                     " (the ion number and " + std::to_string(lay_.phase_numbers) +
                     " numbers, as in the first band), found " + quote(line));
}

void Reader::read_charge_line(std::size_t i, std::size_t j) {
    long at = next_at();
    std::string_view line = need("a charge line");
    tokenize(line, t_);
    double v = 0;
    bool ok = t_.count == lay_.charge_numbers + 1 && t_.count <= Tokens::max && t_[0] == "charge";
    for (std::size_t c = 1; ok && c < t_.count; ++c) ok = read_real(t_[c], v);
    if (!ok)
        fail(at, "expected the charge line of " + where(j, i) + " (\"charge\" and " +
                     std::to_string(lay_.charge_numbers) +
                     " numbers, as in the first band), found " + quote(line));
}

// Called after the total row of the first band of the file: the lines that follow it show
// what every band holds (see the header). They are read here with the first band. In a file
// with f orbital columns, blank lines may follow each total row.
void Reader::recognise_layout(Energy& e) {
    layout_known_ = true;
    // The first line after the total row that is not one of those blank lines.
    auto next_content = [&]() -> std::optional<std::string_view> {
        if (!blanks_after_totals_) return cur_.look();
        long blanks = 0;
        return cur_.look_past_blank_lines(blanks);
    };
    // Non-collinear: the mx block starts right after the total row, with the row of ion 1.
    if (auto a = next_content()) {
        tokenize(*a, t_);
        long long number = 0;
        if (t_.count >= 2 && read_whole(t_[0], number) && number == 1) {
            lay_.noncollinear = true;
            if (!staged_) e.mz_total = zeros(nb_, nk_);
            for (int block = 1; block < 4; ++block) {
                skip_blanks_after_total();
                read_ion_rows(0, 0, block, e);
                read_total_row(0, 0, block, e);
            }
        }
    }
    auto a = next_content();
    if (a) tokenize(*a, t_);
    if (!a || t_.count == 0 || t_[0] != "ion") {
        if (title_phase_) {
            // Named: the line right after the total row.
            auto after = cur_.look();
            fail(next_at(),
                 "the title line announces phase factors (\"+ phase\"): expected the header of "
                 "the phase rows of " +
                     where(0, 0) + " (\"ion" + orbital_list() + "\"), found " +
                     (after ? quote(*after) : std::string("the end of the file")));
        }
        return;
    }
    lay_.phase = true;
    skip_blanks_after_total();
    read_phase_header(0, 0);

    // The first phase row sets the number of numbers per row; the row after it tells whether
    // each ion has one row (real and imaginary parts side by side, and from VASP 5.4.4 one
    // number more) or two (real parts, then imaginary parts).
    long at = next_at();
    const std::string line(need("a phase row"));  // kept: the cursor moves on to look further
    tokenize(line, t_);
    long long number = 0;
    double v = 0;
    bool ok = t_.count >= 2 && t_.count <= Tokens::max && read_whole(t_[0], number) && number == 1;
    for (std::size_t c = 1; ok && c < t_.count; ++c) ok = read_real(t_[c], v);
    const std::size_t numbers = ok ? t_.count - 1 : 0;
    lay_.rows_per_ion = 1;
    if (ok)
        if (auto b = cur_.look()) {
            tokenize(*b, t_);
            if (t_.count >= 1 && read_whole(t_[0], number) && number == 1) lay_.rows_per_ion = 2;
        }
    if (lay_.rows_per_ion == 2)
        ok = ok && (numbers == no_ || numbers == no_ + 1);
    else
        ok = ok && numbers >= 2 * no_ && numbers <= 2 * no_ + 2;
    if (!ok)
        fail(at, "expected the phase row of ion 1 of " + where(0, 0) + ": " +
                     std::to_string(2 * no_) +
                     " numbers (real and imaginary part of each orbital column) after the ion "
                     "number, or " +
                     std::to_string(no_) +
                     " numbers on each of two rows per ion (real parts, then imaginary parts), "
                     "found " +
                     quote(line));
    lay_.phase_numbers = numbers;
    for (std::size_t row = 1; row < ni_ * lay_.rows_per_ion; ++row)
        read_phase_row(0, 0, row / lay_.rows_per_ion);

    // A "charge" line after the phase rows, or none.
    if (auto c = cur_.look()) {
        tokenize(*c, t_);
        if (t_.count >= 1 && t_[0] == "charge") {
            const std::size_t n = t_.count - 1;
            if (n < no_ || n > 2 * no_ + 2)
                fail(next_at(), "expected the charge line of " + where(0, 0) +
                                    " (\"charge\" and a number for each orbital column), found " +
                                    quote(*c));
            lay_.charge = true;
            lay_.charge_numbers = n;
            read_charge_line(0, 0);
        }
    }
}

std::string Reader::layout_text() const {
    std::string text;
    if (lay_.phase)
        text = lay_.charge ? "LORBIT = 12 or 14 (phase rows and charge lines skipped)"
                           : "LORBIT = 12 (phase rows skipped)";
    else if (names_ == std::vector<std::string>{"s", "p", "d"} ||
             names_ == std::vector<std::string>{"s", "p", "d", "f"})
        text = "LORBIT = 10";
    else
        text = "LORBIT = 11";
    if (cut_at_ > 0)
        text += "; from line " + std::to_string(cut_at_) + " on, k-point blocks beyond the " +
                std::to_string(nk_) + " the header announces, not read";
    return text;
}

}  // namespace orvalis::procar_detail
