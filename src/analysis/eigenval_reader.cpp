/*
 * Reads an EIGENVAL file into one Energy record per spin channel. The header fixes the numbers of
 * spins, k-points and bands, and the first band line decides whether occupations are present;
 * later lines must follow that shape. Values are first collected in flat vectors in file order and
 * moved into band by k-point arrays only once the whole file has been checked. The projection
 * fields are filled so that the records work in code expecting projected states, though the file
 * holds no projections.
 */
#include "analysis/eigenval_reader.hpp"

#include <algorithm>

#include "analysis/big_array.hpp"
#include "analysis/number_scan.hpp"
#include "analysis/vasp_text.hpp"

namespace orvalis {

namespace {

// True for an empty line as well, since all_of over an empty range is true.
bool blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return scan::is_blank(c); });
}

}  // namespace

Eigenval read_eigenval(const std::string& path) {
    VaspTextFile f(path);
    LineTokens t;
    Eigenval out;

    // Line 1: "    2    2    1    2": ions (twice), then ISPIN last.
    std::string_view line = f.need("the first line (the number of ions and ISPIN)");
    tokenize(line, t);
    long long ions = 0, ispin = 0;
    if (t.count != 4 || !scan::token_whole(t[0], ions) || !scan::token_whole(t[3], ispin) ||
        ions < 0 || (ispin != 1 && ispin != 2))
        f.fail(f.line(),
               "expected the first line of EIGENVAL (four whole numbers: the ions "
               "twice, a 1 and ISPIN, which is 1 or 2), found " +
                   quote_line(line));
    out.ions = static_cast<int>(ions);
    const std::size_t spins = static_cast<std::size_t>(ispin);

    // Lines 2 to 5: the cell volume and lengths, the temperature, "CAR" and the system name.
    for (const char* what : {"line 2 of the header (the cell volume and lengths)",
                             "line 3 of the header (the temperature)",
                             "line 4 of the header (\"CAR\")", "line 5 of the header (the system)"})
        f.need(what);

    // Line 6: "     8    160     13": electrons, k-points, bands.
    line = f.need("line 6 of the header (the electrons, k-points and bands)");
    tokenize(line, t);
    long long nk = 0, nb = 0;
    if (t.count != 3 || !scan::token_real(t[0], out.electrons) || !scan::token_whole(t[1], nk) ||
        !scan::token_whole(t[2], nb) || nk < 1 || nb < 1)
        f.fail(f.line(),
               "expected line 6 of EIGENVAL (the electrons, and the k-points and "
               "bands, each at least 1), found " +
                   quote_line(line));
    const std::string counts = " (line 6 announces " + std::to_string(nk) + " k-points and " +
                               std::to_string(nb) + " bands)";

    // Each k-point: a blank line, "kx ky kz weight", then one line per band. The numbers are
    // kept in the order of the file and put in place at the end (the header's counts are not
    // trusted with memory before the file shows them).
    std::vector<double> coord, weight, energy, occ;
    // Stays 0 until a band line with at least two tokens is seen. A band 1 without one leaves the
    // shape test false and is refused at once, so no later line can set the width.
    std::size_t numbers = 0;  // numbers on a band line after the band number, from band 1
    for (long long k = 0; k < nk; ++k) {
        const std::string kname = "k-point " + std::to_string(k + 1);
        line = f.need("the blank line before " + kname, counts);
        if (!blank(line))
            f.fail(f.line(), "expected the blank line before " + kname + ", found " +
                                 quote_line(line) + counts);
        line = f.need("the line of " + kname + " (\"kx ky kz weight\")", counts);
        tokenize(line, t);
        double v[4];
        if (t.count != 4 || !scan::token_real(t[0], v[0]) || !scan::token_real(t[1], v[1]) ||
            !scan::token_real(t[2], v[2]) || !scan::token_real(t[3], v[3]))
            f.fail(f.line(), "expected the line of " + kname +
                                 " (four numbers: kx ky kz weight), found " + quote_line(line));
        coord.insert(coord.end(), v, v + 3);
        weight.push_back(v[3]);
        for (long long b = 0; b < nb; ++b) {
            const std::string bname = "band " + std::to_string(b + 1) + " of " + kname;
            line = f.need("the line of " + bname, counts);
            tokenize(line, t);
            if (numbers == 0 && t.count >= 2)
                numbers = t.count - 1;  // energies, then occupations when the file has them
            // The same count means different things by spin: 2 numbers are energy and occupation
            // for ISPIN = 1, but the energies up and down for ISPIN = 2, where occupations make it
            // 4.
            const bool shape = numbers == spins || numbers == 2 * spins;
            long long number = 0;
            bool ok = shape && t.count == numbers + 1 && scan::token_whole(t[0], number) &&
                      number == b + 1;
            double x[4] = {0, 0, 0, 0};
            // Runs only while ok holds, and ok requires a valid shape, so numbers is at most 4 and
            // x cannot be overrun.
            for (std::size_t c = 0; ok && c < numbers; ++c) ok = scan::token_real(t[c + 1], x[c]);
            if (!ok) {
                const std::string e = spins == 2 ? "the energies up and down" : "the energy";
                const std::string o = spins == 2 ? "the occupations up and down" : "the occupation";
                // Without a valid shape it is unknown whether the file has occupations, so the
                // message names both forms; otherwise it names the one set by band 1.
                const std::string want = !shape ? e + " and, in files of VASP 5.4 and later, " + o
                                         : numbers == spins ? e
                                                            : e + " and " + o;
                f.fail(f.line(), "expected the line of " + bname + " (the band number " +
                                     std::to_string(b + 1) + ", " + want + "), found " +
                                     quote_line(line));
            }
            // A missing occupation is stored as 0.0 so that occ keeps the same indices as energy;
            // out.occupations tells such zeros from values that were read.
            for (std::size_t s = 0; s < spins; ++s) {
                energy.push_back(x[s]);
                occ.push_back(numbers == 2 * spins ? x[spins + s] : 0.0);
            }
        }
    }
    // VASP ends every line: a last line without its line end was cut short.
    f.require_line_end();
    // Trailing blank lines are accepted; other text after the last band is not.
    if (f.next_nonblank(line))
        f.fail(f.line(), "expected the end of the file after the " + std::to_string(nk) +
                             " k-points line 6 announces, found " + quote_line(line));

    out.occupations = numbers == 2 * spins;
    const std::size_t K = static_cast<std::size_t>(nk), B = static_cast<std::size_t>(nb);
    out.channels.resize(spins);
    // Each channel gets its own copy of the k-points and weights, which the file lists once for
    // both spins.
    for (std::size_t s = 0; s < spins; ++s) {
        Energy& e = out.channels[s];
        e.file = path;
        e.kpts.resize(K);
        e.coord.resize(K);
        for (std::size_t k = 0; k < K; ++k) {
            // The k-points are numbered from 1, while coord is flat with three numbers each: k = 1
            // is k-point 2 and takes coord[3] to coord[5].
            e.kpts[k] = static_cast<double>(k + 1);
            e.coord[k] = {coord[3 * k], coord[3 * k + 1], coord[3 * k + 2]};
        }
        e.weight = weight;
        e.energy = zero_array(B, K);
        e.occ = zero_array(B, K);
        for (std::size_t k = 0; k < K; ++k)
            for (std::size_t b = 0; b < B; ++b) {
                // The file runs over k-points, then bands, then spins, while the record is indexed
                // by band first. With B = 8 and two spins, k = 1, b = 2, s = 1 is read from (1 * 8
                // + 2) * 2 + 1 = 21.
                e.energy(b, k) = energy[(k * B + b) * spins + s];
                e.occ(b, k) = occ[(k * B + b) * spins + s];
            }
        e.totDOS = zero_array(B, K);
        // A projection of 1 makes each state count with its full k-point weight, so a DOS summed
        // over totDOS is the total DOS of this channel.
        std::fill(e.totDOS.data.begin(), e.totDOS.data.end(), 1.0);
        // Zero columns in the last extent: there are no species or orbitals to select, but the
        // band and k-point extents still match the energies.
        e.DOS_elements = Array3(B, K, 0);
        e.DOS_orbitals = Array3(B, K, 0);
    }
    return out;
}

}  // namespace orvalis
