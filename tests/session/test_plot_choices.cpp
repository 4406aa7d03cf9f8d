// The entries of a drawing and a Load read as every front end reads them: the energy window,
// the maximum DOS and the words of a request, each slip named by its entry.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/error.hpp"
#include "session/calculation_folder.hpp"
#include "session/plot_choices.hpp"

namespace {

using orvalis::Error;

std::string refusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

// A drawing reads the two ends of the window and the maximum DOS, every text before the
// checks; the resolution is no part of it.
TEST(PlotChoices, DrawingEntriesThatAreNotUsableNumbersAreNamed) {
    struct Case {
        const char *emin, *emax, *ymax, *message;
    };
    const Case cases[] = {
        {"abc", "5", "2", "min. Energy / eV: \"abc\" is not a number"},
        {"-5", "", "2", "max. Energy / eV: \"\" is not a number"},
        {"-5", "5", "2,5", "maximum DOS: \"2,5\" is not a number"},
        {"5", "-5", "2,5", "maximum DOS: \"2,5\" is not a number"},
        {"5", "-5", "2", "min. Energy / eV (5) must be below max. Energy / eV (-5)"},
        {"1", "1.0", "2", "min. Energy / eV (1) must be below max. Energy / eV (1)"},
        {"-5", "5", "0", "maximum DOS (0) must be above 0"},
        {"5", "-5", "0", "min. Energy / eV (5) must be below max. Energy / eV (-5)"},
    };
    for (const auto& c : cases) {
        orvalis::PlotRequest r;
        r.window = {c.emin, c.emax, "x"};
        r.max_dos = c.ymax;
        EXPECT_EQ(refusal([&] { orvalis::plot_options_for(r); }), c.message) << c.message;
    }
    orvalis::PlotRequest r;
    r.window = {" -3", "5.0", "not read"};
    r.max_dos = "2.5";
    r.dos = "elemental";
    r.bands = "elemental";
    r.spin = "down";
    orvalis::BandPlotOptions o = orvalis::plot_options_for(r);
    EXPECT_EQ(o.min_energy, -3);
    EXPECT_EQ(o.max_energy, 5);
    EXPECT_EQ(o.max_dos, 2.5);
    EXPECT_FALSE(o.max_dos_auto);
    EXPECT_EQ(o.dos_choice, orvalis::DosChoice::elemental);
    EXPECT_TRUE(o.elemental_on_bands);
    EXPECT_EQ(o.spin, orvalis::SpinChoice::down);
    r.max_dos = "auto";
    EXPECT_TRUE(orvalis::plot_options_for(r).max_dos_auto);
    EXPECT_TRUE(orvalis::settings_for({}, r).dos_scale_auto);
}

// A Load reads all three texts before it checks the window; the resolution is named as typed.
TEST(PlotChoices, EnergyWindowOfALoad) {
    struct Case {
        const char *emin, *emax, *eres, *message;
    };
    const Case cases[] = {
        {"5", "-5", "x", "Energy resolution / eV: \"x\" is not a number"},
        {"5", "-5", "0", "min. Energy / eV (5) must be below max. Energy / eV (-5)"},
        {"-5", "5", "0.0", "Energy resolution / eV: 0.0 must be greater than 0"},
        {"-5", "5", "-1e-1", "Energy resolution / eV: -1e-1 must be greater than 0"},
        {"-5", "1e308", "0.05",
         "the energy window from -5 to 1e+308 eV is too wide for the energy resolution 0.05 eV"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] {
                      orvalis::energy_window_of({c.emin, c.emax, c.eres});
                  }).rfind(c.message, 0),
                  0u)
            << c.message;
    const orvalis::EnergyWindow w = orvalis::energy_window_of({"-3.5", " 4", "0.10"});
    EXPECT_EQ(w.lo, -3.5);
    EXPECT_EQ(w.hi, 4);
    EXPECT_EQ(w.step, 0.1);
}

// The DOS panel's and the spin menu's choices give the words a request takes.
TEST(PlotChoices, WordsOfTheChoicesReadBack) {
    for (auto c :
         {orvalis::DosChoice::total, orvalis::DosChoice::elemental, orvalis::DosChoice::orbital})
        EXPECT_EQ(orvalis::dos_choice_named(orvalis::word_of(c)), c);
    for (auto c : {orvalis::SpinChoice::both, orvalis::SpinChoice::up, orvalis::SpinChoice::down})
        EXPECT_EQ(orvalis::spin_choice_named(orvalis::word_of(c)), c);
}

}  // namespace
