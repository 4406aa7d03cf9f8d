// What the symmetry search refuses, and the Pearson symbols of the space groups' settings.
#include <gtest/gtest.h>

#include <string>

#include "common/error.hpp"
#include "kpath/bravais_lattice.hpp"

namespace orvalis {
namespace {

TEST(SymmetrySearch, RefusedCells) {
    const Matrix3 cube{{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}};
    struct Case {
        const char* name;
        CrystalCell cell;
        double symprec;
        const char* message;
    } cases[] = {
        {"no ions", {cube, {}, {}}, 0.01, "the structure holds no atoms"},
        {"tolerance 0", {cube, {{0, 0, 0}}, {0}}, 0, "symprec = 0 Ang: the tolerance"},
        {"fewer species than ions",
         {cube, {{0, 0, 0}, {0.5, 0.5, 0.5}}, {0}},
         0.01,
         "the structure gives 1 species for 2 ions"},
        // On such cells the search runs for seconds, or fails on the cell it gave itself.
        {"a cell of 1e17 Ang",
         {{{{1e17, 0, 0}, {0, 3, 0}, {0, 0, 3}}}, {{0, 0, 0}}, {0}},
         0.01,
         "lattice vector 1 is 1e+17 Ang long; the symmetry search takes cells whose vectors are "
         "at most 10000 Ang long"},
    };
    for (const auto& c : cases) {
        try {
            find_standard_cell(c.cell, c.symprec);
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The centring letter of the international symbol decides the lattice of a crystal family.
TEST(SymmetrySearch, PearsonSymbols) {
    struct Case {
        int number;
        const char* symbol;
        const char* pearson;
    } cases[] = {
        {2, "P-1", "aP"},     {12, "C2/m", "mS"},   {14, "P2_1/c", "mP"},    {38, "Amm2", "oS"},
        {65, "Cmmm", "oS"},   {69, "Fmmm", "oF"},   {71, "Immm", "oI"},      {139, "I4/mmm", "tI"},
        {166, "R-3m", "hR"},  {164, "P-3m1", "hP"}, {194, "P6_3/mmc", "hP"}, {227, "Fd-3m", "cF"},
        {229, "Im-3m", "cI"}, {221, "Pm-3m", "cP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pearson_symbol(c.number, c.symbol), c.pearson) << c.symbol;
}

}  // namespace
}  // namespace orvalis
