// The defaults file "~default.json": its exact text, reading it back in any layout, and the
// messages for a faulty file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bandplot/plot_settings.hpp"
#include "common/text_file.hpp"

using namespace orvalis;
namespace fs = std::filesystem;

namespace {

// Puts the text in a folder whose name carries the process id, so test processes running side by
// side don't overwrite each other's files. Within one process the same name is the same file: a
// later call replaces the earlier text.
std::string temp_file(const std::string& name, const std::string& text) {
    const fs::path dir =
        fs::temp_directory_path() / ("orvalis-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path p = dir / name;
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is returned. Binary mode keeps the bytes exactly as given.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

}  // namespace

TEST(DefaultsFile, TextEscapesEverythingOutsideAscii) {
    PlotSettings s;
    // The bytes are UTF-8: c3 a9 is U+00E9 and becomes one escape. f0 9f 98 80 is U+1F600, beyond
    // 16 bits, so JSON needs a surrogate pair: 0xF600 remains after taking off 0x10000, which
    // gives d83d and de00.
    s.font = "Caf\xc3\xa9 \"N\"\\\t\x01 \xf0\x9f\x98\x80";
    const std::string text = defaults_file_text(s);
    const std::string head =
        R"({"font": "Caf\u00e9 \"N\"\\\t\u0001 \ud83d\ude00", "color_2plot": )";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // Read as unsigned char because a plain char may be signed, and a byte such as 0xc3 would then
    // be negative and pass the check.
    for (unsigned char c : text) EXPECT_LT(c, 0x80);
    EXPECT_NE(text.back(), '\n');
}

TEST(DefaultsFile, ColourListKeepsItsForm) {
    PlotSettings s;
    s.color = {1, 0, 0};
    EXPECT_NE(defaults_file_text(s).find("\"color\": [1, 0, 0]"), std::string::npos);
    // 255/256 is exact in binary, so its decimal text ends at 0.99609375 and can be compared
    // literally.
    s.color = {255 / 256.0, 0, 0};
    // With the flags off, a zero is written as 0.0; the number alone doesn't settle the form.
    s.color_whole = {false, false, false};
    EXPECT_NE(defaults_file_text(s).find("\"color\": [0.99609375, 0.0, 0.0]"), std::string::npos);
}

TEST(DefaultsFile, WrittenTextReadsBackTheSame) {
    PlotSettings s;
    s.font = "Calibri";
    s.color_2plot = "red-green";
    s.size_DOS_number = 11.25;
    s.figure_space_x = 0.1 + 0.2;  // 0.30000000000000004 must survive
    // Fixed notation with six decimals would turn this into zero.
    s.figure_length_y = 1e-7;
    s.ticks_DOS = false;
    s.color = {0.5, 0.25, 0.125};
    s.color_whole = {false, false, false};
    // Agrees with the list above: 0.5, 0.25 and 0.125 times 256 are 128, 64 and 32, or 80, 40 and
    // 20 in hex.
    s.color_hex = "#804020";
    const std::string text = defaults_file_text(s);
    const StoredSettings back = read_defaults_file(temp_file("roundtrip.json", text));
    EXPECT_EQ(back.problem, "");
    // Comparing the whole text again covers each written key without naming its field.
    EXPECT_EQ(defaults_file_text(back.settings), text);
    EXPECT_EQ(back.settings.figure_space_x, 0.1 + 0.2);
    EXPECT_TRUE(back.use_font);
    EXPECT_FALSE(back.whole_number[0]);
}

// A stored colour list comes back as it was written, whole components without a point.
TEST(DefaultsFile, StoredColourListIsWrittenBackAsStored) {
    std::string text = defaults_file_text(PlotSettings{});
    const std::string black = "\"color\": [0, 0, 0]";
    // Stops the test here if the built-in list is written differently; otherwise replace below
    // would throw on npos.
    ASSERT_NE(text.find(black), std::string::npos) << text;
    // The first two lists mix both forms, so the form must be kept per component. The third equals
    // the built-in black in value and differs only in its points.
    for (const char* stored : {"[0, 0.5, 0]", "[1, 0.25, 0.0]", "[0.0, 0.0, 0.0]"}) {
        std::string t = text;
        t.replace(t.find(black), black.size(), std::string("\"color\": ") + stored);
        const StoredSettings back = read_defaults_file(temp_file("colour.json", t));
        EXPECT_EQ(back.problem, "");
        EXPECT_EQ(defaults_file_text(back.settings), t) << stored;
    }
}

TEST(DefaultsFile, FaultyFilesNameTheKeyAndFallBackToBuiltins) {
    const PlotSettings builtin;
    std::string good = defaults_file_text(builtin);
    struct Case {
        std::string from, to, message;
    };
    // Each "from" must match the built-in text to the letter, blanks included, or replace throws.
    // The entry "*" swaps the whole text instead.
    const Case cases[] = {
        {"\"size_band_y\": 16.0", "\"size_band_y\": \"16\"", "\"size_band_y\" is not a number"},
        {"\"figure_size_x\": 8.5", "\"figure_size_x\": 0",
         "\"figure_size_x\" must be a number above zero"},
        // Pixels typed for inches, and a font size no figure can hold: refused at start.
        {"\"figure_size_x\": 8.5", "\"figure_size_x\": 400",
         "\"figure_size_x\" must be at most 50 (inches)"},
        {"\"figure_size_y\": 5.0", "\"figure_size_y\": 0.01",
         "\"figure_size_y\" must be at least 0.1 (inches)"},
        {"\"size_band_x\": 16.0", "\"size_band_x\": 1e6",
         "\"size_band_x\" must be at most 200 (points)"},
        {"\"color\": [0, 0, 0]", "\"color\": [0, 2, 0]",
         "\"color\" is not a list of three numbers"},
        {"\"color_hex\": \"#000000\"", "\"color_hex\": \"black\"", "\"color_hex\" is not a colour"},
        {"\"font\": \"Times New Roman\", ", "", "\"font\" is missing"},
        {"*", "[1, 2]", "does not hold a JSON object"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        if (c.from == "*")
            text = c.to;
        else
            text.replace(text.find(c.from), c.from.size(), c.to);
        const std::string path = temp_file("faulty.json", text);
        const StoredSettings got = read_defaults_file(path);
        EXPECT_NE(got.problem.find(c.message), std::string::npos) << got.problem;
        EXPECT_NE(got.problem.find(path), std::string::npos) << got.problem;
        // The refused value leaves no trace: the settings write out as the built-in ones.
        EXPECT_EQ(defaults_file_text(got.settings), good) << c.message;
        // Reading a faulty file must not repair or rewrite it.
        EXPECT_EQ(read_text_file(path), text);
    }
}

// The legend's place and size and the projection groups: absent from the file of someone who
// never chose them, written and read back when chosen, and a wrong value named with the
// built-in one in its place.
TEST(DefaultsFile, LegendChoiceIsWrittenOnlyWhenChosen) {
    const std::string builtin = defaults_file_text(PlotSettings{});
    EXPECT_EQ(builtin.find("legend"), std::string::npos) << builtin;
    EXPECT_EQ(builtin.find("project"), std::string::npos) << builtin;
    PlotSettings s;
    s.legend = "outside";
    s.legend_size = 12.5;
    s.project = "Mo.d,S.p";
    const std::string text = defaults_file_text(s);
    EXPECT_NE(text.find("\"legend\": \"outside\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"legend_size\": 12.5"), std::string::npos) << text;
    EXPECT_NE(text.find("\"project\": \"Mo.d,S.p\""), std::string::npos) << text;
    const StoredSettings back = read_defaults_file(temp_file("legend.json", text));
    EXPECT_EQ(back.problem, "");
    EXPECT_EQ(back.settings.legend, "outside");
    EXPECT_EQ(back.settings.legend_size, 12.5);
    EXPECT_EQ(back.settings.project, "Mo.d,S.p");

    std::string wrong = text;
    // The lengths 9, 4 and 10 count the old values, with quotes where they have them. All three
    // faults go into one file, so the problem text must report each one, not just the first.
    wrong.replace(wrong.find("\"outside\""), 9, "\"left\"");
    // Zero is the boundary itself, which the rule "above 0" excludes.
    wrong.replace(wrong.find("12.5"), 4, "0");
    wrong.replace(wrong.find("\"Mo.d,S.p\""), 10, "[1]");
    const StoredSettings got = read_defaults_file(temp_file("legend_wrong.json", wrong));
    EXPECT_NE(got.problem.find("\"legend\" is none of best, inside, outside or none"),
              std::string::npos)
        << got.problem;
    EXPECT_NE(got.problem.find("\"legend_size\" is not a number above 0"), std::string::npos)
        << got.problem;
    EXPECT_EQ(got.settings.legend, "best");
    EXPECT_EQ(got.settings.legend_size, 18);
    EXPECT_NE(got.problem.find("\"project\" is not a text"), std::string::npos) << got.problem;
    EXPECT_EQ(got.settings.project, "");
}
