// KPOINTS and POINTS.json as written for a selection of segments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>

#include "../temp_folder.hpp"
#include "common/atomic_file.hpp"
#include "common/error.hpp"
#include "common/text_file.hpp"
#include "cubic_kpoints_example.hpp"
#include "kpath/crystal_systems.hpp"
#include "kpath/kpoints_writer.hpp"

namespace orvalis {
namespace {

namespace fs = std::filesystem;

TEST(KpointsWriter, CubicExampleByteForByte) {
    K_points k("Cubic, primitive, cP", 1, 1, 1, 90, 90, 90, 3);
    auto t = k.Kpoint_path();
    test::TempFolder dir;
    // M to R is 0.5 long and gets the 3 points; R to X is sqrt(2)/2 long, so 3 * 1.414 = 4.24 is
    // cut to 4. The counts follow the order of the selection.
    const Path ticked{t->path[4], t->path[5]};  // R-X and M-R
    EXPECT_EQ(write_kpoints_files(dir.path(), "Cubic, primitive, cP", k, t->points, ticked),
              (List_data{4, 3}));
    EXPECT_EQ(read_text_file(dir.file("POINTS.json")), "[4, 3]");
    EXPECT_EQ(read_text_file(dir.file("KPOINTS")), test::cubic_R_X_M_R_kpoints);
    // Nothing but the two files is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(KpointsWriter, NoSegmentTicked) {
    K_points k("Cubic, primitive, cP");
    auto t = k.Kpoint_path();
    test::TempFolder dir;
    // An empty selection is valid input: both files are still written, with an empty list and a
    // total of 0. The folder name may end in a slash.
    write_kpoints_files(dir.path() + "/", "Cubic, primitive, cP", k, t->points, {});
    EXPECT_EQ(read_text_file(dir.file("POINTS.json")), "[]");
    EXPECT_EQ(read_text_file(dir.file("KPOINTS")),
              "Electronic band structure of Cubic, primitive, cP \n0 \nReciprocal \n");
}

TEST(KpointsWriter, LabelsAsTheyStandAndCoordinateFormat) {
    // BCT2 with a = c: Sigma1 = (1/2, 1/2, -1/2) and Z = (1/2, 1/2, -1/2) fall together, so
    // take a = 2, c = 4 and the segment Z -> Sigma1.
    auto t = K_points("Tetragonal, body-centered, tI", 2, 1, 4).Kpoint_path();
    auto lines = create_list_points({{"Z", "Sigma1"}}, t->points, {2});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "0.5000 0.5000 -0.5000     1   Z \n");
    // The first coordinate is (1 + a^2/c^2) / 4 = (1 + 4/16) / 4 = 0.3125 and the second is 1 -
    // 0.3125 = 0.6875. The label is the symbol from the table, not the key Sigma1.
    EXPECT_EQ(lines[1], "0.3125 0.6875 -0.3125     1   \\Sigma_1 \n");
    EXPECT_EQ(lines[2], "\n");

    // Made-up points for the number format: a tiny negative value rounds to zero but keeps its
    // sign, 0.99996 rounds up to 1.0000, and 12.25 simply takes one more column.
    Points pts{{"Gamma", {{0, 0, 0}, "\\Gamma"}},
               {"A", {{-0.00004, 1, -1.5}, "A"}},
               {"B", {{12.25, -0.00006, 0.99996}, "B_1"}}};
    lines = create_list_points({{"A", "B"}, {"Gamma", "A"}}, pts, {2, 3});
    EXPECT_EQ(lines[0], "-0.0000 1.0000 -1.5000     1   A \n");
    EXPECT_EQ(lines[1], "12.2500 -0.0001 1.0000     1   B_1 \n");
    EXPECT_EQ(lines[3], "0.0000 0.0000 0.0000     1   \\Gamma \n");
    // The second block starts at index 3, after two points and the empty line of the first. With 3
    // points the middle one lies halfway between the ends and carries no label; both ends belong
    // to the count.
    EXPECT_EQ(lines[4], "-0.0000 0.5000 -0.7500     1 \n");

    // A segment is written with both its ends, so a count of 1 cannot be met and is refused.
    EXPECT_THROW(create_list_points({{"A", "B"}}, pts, {1}), Error);
}

TEST(KpointsWriter, HeaderTotalMatchesThePointLinesOfEveryFullPath) {
    struct Lattice {
        const char* label;
        double a, b, c, alpha, beta, gamma;
    } lattices[] = {
        {"Cubic, primitive, cP", 1, 1, 1, 90, 90, 90},
        {"Cubic, face-centered, cF", 1, 1, 1, 90, 90, 90},
        {"Cubic, body-centered, cI", 1, 1, 1, 90, 90, 90},
        {"Hexagonal, primitive, hP", 1, 1, 1, 90, 90, 90},
        {"Rhombohedral, primitive, hR", 1, 1, 1, 60, 90, 90},
        {"Rhombohedral, primitive, hR", 1, 1, 1, 100, 90, 90},
        {"Tetragonal, primitive, tP", 1, 1, 1, 90, 90, 90},
        {"Tetragonal, body-centered, tI", 3, 1, 2, 90, 90, 90},
        {"Tetragonal, body-centered, tI", 2, 1, 3, 90, 90, 90},
        {"Orthorhombic, primitive, oP", 1, 1, 1, 90, 90, 90},
        {"Orthorhombic, C-centered, oS", 5, 6, 3, 90, 90, 90},
        {"Orthorhombic, face-centered, oF", 1, 2, 3, 90, 90, 90},
        {"Orthorhombic, face-centered, oF", 2, 2.5, 3, 90, 90, 90},
        {"Orthorhombic, face-centered, oF", 3, 3.75, 5, 90, 90, 90},
        {"Orthorhombic, body-centered, oI", 3, 4, 5, 90, 90, 90},
        {"Monoclinic, primitive, mP", 3, 4, 5, 90, 80, 90},
        {"Monoclinic, C-centered, mS", 3, 4, 5, 90, 80, 90},
        {"Monoclinic, C-centered, mS", 4, 4, 10, 60, 90, 90},
        {"Monoclinic, C-centered, mS", 4.5, 5, 33.749999999999865, 60, 90, 90},  // MCLC4
        {"Monoclinic, C-centered, mS", 4, 4.2, 6, 70, 90, 90},
        {"Triclinic, primitive, aP", 1, 1, 1, 90, 90, 90},
        {"Triclinic, primitive, aP", 1, 1, 1, 100, 100, 100},
    };
    for (const auto& l : lattices) {
        K_points k(l.label, l.a, l.b, l.c, l.alpha, l.beta, l.gamma, 10);
        auto t = k.Kpoint_path();
        // Some rows share a label but differ in parameters to reach other variants of the path, so
        // a failure is reported with the variant's name.
        SCOPED_TRACE(t->variant);
        const List_data counts = k.min_distance(t->path, t->points);
        const std::string text =
            kpoints_text(l.label, counts, create_list_points(t->path, t->points, counts));
        const auto lines = split_lines(text);
        // Title, total and the word Reciprocal come before the blocks, so the walk below starts at
        // index 3.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Electronic band structure of " + std::string(l.label) + " ");
        const long long total = std::accumulate(counts.begin(), counts.end(), 0LL);
        EXPECT_EQ(lines[1], std::to_string(total) + " ");
        // Walk the blocks: each holds its count of point lines and ends in an empty line.
        std::size_t i = 3;
        long long point_lines = 0;
        for (std::size_t s = 0; s < counts.size(); ++s) {
            long long in_block = 0;
            while (i < lines.size() && !lines[i].empty()) {
                ++in_block;
                ++i;
            }
            // Running out of lines here means the block lacks its closing empty line. The test has
            // to stop, since stepping over that line would move i past the end.
            ASSERT_LT(i, lines.size());
            ++i;  // the empty line
            EXPECT_EQ(in_block, counts[s]) << "segment " << s;
            point_lines += in_block;
        }
        // A stray line after the last block would leave i short of the end.
        EXPECT_EQ(i, lines.size());
        EXPECT_EQ(point_lines, total);
        EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    }
}

TEST(KpointsWriter, RefusalsWriteNothingAndFailuresNameTheFolder) {
    test::TempFolder dir;
    // With alpha = 90 the path holds a segment of length zero, so its counts are refused. The
    // refusal has to come before either file appears in the folder.
    K_points rhl("Rhombohedral, primitive, hR", 1, 1, 1, 90);
    auto t = rhl.Kpoint_path();
    EXPECT_THROW(write_kpoints_files(dir.path(), "x", rhl, t->points, t->path), Error);
    EXPECT_TRUE(fs::is_empty(dir.path()));

    K_points cub("Cubic, primitive, cP");
    auto c = cub.Kpoint_path();
    const std::string missing = dir.file("no-such-folder");
    try {
        write_kpoints_files(missing, "Cubic, primitive, cP", cub, c->points, c->path);
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot write into folder " + missing),
                  std::string::npos)
            << e.what();
    }

    // KPOINTS failing after POINTS.json was written: neither is replaced (a new POINTS.json
    // beside the old KPOINTS would draw the old path with new counts), and no temporary file
    // is left.
    write_file_atomically(dir.file("KPOINTS"), "old");
    write_file_atomically(dir.file("POINTS.json"), "[4, 3]");
    {
        ScopedFileOps restore;
        // The lambda captures nothing, so its counter is static. It is set to 0 in a separate
        // statement because a static keeps its value when the test is repeated in one process.
        static int opened;
        opened = 0;
        file_ops().open = [](const char* p, int f, mode_t m) {
            // The first open, for POINTS.json, goes through to the system; the second, for
            // KPOINTS, fails as open does on a full disk, with -1 and errno set.
            if (++opened == 2) {
                errno = ENOSPC;
                return -1;
            }
            return system_file_ops().open(p, f, m);
        };
        EXPECT_THROW(
            write_kpoints_files(dir.path(), "Cubic, primitive, cP", cub, c->points, c->path),
            Error);
    }
    EXPECT_EQ(read_text_file(dir.file("POINTS.json")), "[4, 3]");
    EXPECT_EQ(read_text_file(dir.file("KPOINTS")), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace orvalis
