// The reader and the Load on files written by VASP (see shared/realdata/README.md).
#include <gtest/gtest.h>

#include <cmath>

#include "../realdata.hpp"
#include "analysis/band_edge.hpp"
#include "analysis/procar_reader.hpp"

using namespace orvalis;

namespace {
const std::string real = ORVALIS_REALDATA;
}

// The band run of monolayer MoS2: another tool's analysis reports VBM -0.7326 eV at Gamma,
// CBM 0.9323 eV at K and an indirect gap of 1.6648 eV (BAND_GAP.reference).
TEST(RealFiles, MoS2BandGapMatchesTheReference) {
    ORVALIS_REQUIRE_REALDATA();
    Procar p = read_procar_file(real + "/MoS2/PROCAR_band");
    EXPECT_EQ(p.layout, "LORBIT = 11");
    ASSERT_EQ(p.channels.size(), 1u);
    const Energy& band = p.channels[0];
    EXPECT_EQ(band.nk(), 60u);
    EXPECT_EQ(band.nb(), 24u);
    EXPECT_EQ(band.ni(), 3u);
    EXPECT_EQ(band.orbital_names, (std::vector<std::string>{"s", "py", "pz", "px", "dxy", "dyz",
                                                            "dz2", "dxz", "x2-y2"}));
    BandGap g = get_band_gap(band);
    EXPECT_NEAR(g.vbm, -0.7326, 5e-5);
    EXPECT_NEAR(g.cbm, 0.9323, 5e-5);
    EXPECT_NEAR(g.gap, 1.6648, 5e-5);
    Energy dos = read_procar_file(real + "/MoS2/PROCAR_DOS").channels.at(0);
    EXPECT_EQ(dos.nk(), 72u);
    EXPECT_EQ(dos.weight[0], 0.0078125);
}

TEST(RealFiles, GrapheneTouchingCoordinates) {
    ORVALIS_REQUIRE_REALDATA();
    Procar p = read_procar_file(real + "/graphene-DOS/PROCAR");
    ASSERT_EQ(p.channels.size(), 1u);
    const Energy& e = p.channels[0];
    ASSERT_EQ(e.nk(), 113u);
    EXPECT_EQ(e.nb(), 16u);
    EXPECT_EQ(e.ni(), 2u);
    // " k-point     2 :    0.06666667-0.00000000 0.00000000     weight = 0.00888889"
    EXPECT_EQ(e.coord[1][0], 0.06666667);
    EXPECT_EQ(e.coord[1][1], 0.0);
    EXPECT_TRUE(std::signbit(e.coord[1][1]));
    EXPECT_EQ(e.coord[1][2], 0.0);
    EXPECT_EQ(e.weight[1], 0.00888889);
    EXPECT_EQ(e.coord[16][0], -0.46666667);  // k-point 17
}

// ISPIN = 2: both spin channels; the values below were read off the file by hand.
TEST(RealFiles, SpinPolarisedBothChannels) {
    ORVALIS_REQUIRE_REALDATA();
    Procar p = read_procar_file(real + "/spin-polarised/PROCAR");
    ASSERT_EQ(p.channels.size(), 2u);
    EXPECT_FALSE(p.noncollinear);
    EXPECT_EQ(p.layout, "LORBIT = 11");
    for (const Energy& e : p.channels) {
        EXPECT_EQ(e.nk(), 8u);
        EXPECT_EQ(e.nb(), 112u);
        EXPECT_EQ(e.ni(), 25u);
        EXPECT_EQ(e.no(), 9u);
        EXPECT_EQ(e.coord[1][0], -0.25);
    }
    const Energy& up = p.channels[0];
    EXPECT_EQ(up.energy(0, 0), -32.60616723);  // line 6: band 1 of k-point 1
    EXPECT_EQ(up.occ(0, 0), 1.0);
    EXPECT_EQ(up.DOS_elements(0, 0, 0), 0.473);
    EXPECT_EQ(up.totDOS(111, 7), 0.919);  // line 26905: the last total row of spin up
    const Energy& down = p.channels[1];
    EXPECT_EQ(down.energy(0, 0), -32.60349849);  // line 26911: band 1 of k-point 1, spin down
    EXPECT_EQ(down.occ(0, 0), 1.0);
    EXPECT_EQ(down.DOS_elements(0, 0, 0), 0.478);
    EXPECT_EQ(down.DOS_orbitals(0, 0, 2), 0.837);  // pz of its total row, line 26939
    EXPECT_EQ(down.totDOS(111, 7), 0.928);         // line 53810: the last total row
    // Highest occupied and lowest empty states: spin up 3.54285402 and 4.31192319 eV, spin
    // down 1.40475794 and 4.31695829 eV.
    const BandGap both = get_band_gap(p.channels);
    EXPECT_EQ(both.vbm, 3.54285402);
    EXPECT_EQ(both.cbm, 4.31192319);
    EXPECT_EQ(get_band_gap(down).vbm, 1.40475794);
    EXPECT_EQ(get_band_gap(down).cbm, 4.31695829);
}

TEST(RealFiles, SiliconOrbitalColumns) {
    ORVALIS_REQUIRE_REALDATA();
    Energy e = read_procar_file(real + "/Si-band/PROCAR").channels.at(0);
    EXPECT_EQ(e.nk(), 150u);
    EXPECT_EQ(e.no(), 9u);
    EXPECT_EQ(e.orbital_names.back(), "dx2");
    EXPECT_EQ(e.DOS_orbitals(0, 0, 0), 0.4528871);
}
