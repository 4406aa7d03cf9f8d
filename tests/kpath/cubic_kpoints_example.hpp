#pragma once
// The KPOINTS file of the primitive cubic lattice with a minimum of 3 points per segment and
// the two segments R --> X and M --> R ticked: 4 and 3 points, "[4, 3]" in POINTS.json.
namespace orvalis::test {

inline constexpr const char* cubic_R_X_M_R_kpoints =
    "Electronic band structure of Cubic, primitive, cP \n"
    "7 \n"
    "Reciprocal \n"
    "0.5000 0.5000 0.5000     1   R \n"
    "0.3333 0.5000 0.3333     1 \n"
    "0.1667 0.5000 0.1667     1 \n"
    "0.0000 0.5000 0.0000     1   X \n"
    "\n"
    "0.5000 0.5000 0.0000     1   M \n"
    "0.5000 0.5000 0.2500     1 \n"
    "0.5000 0.5000 0.5000     1   R \n"
    "\n";

}  // namespace orvalis::test
