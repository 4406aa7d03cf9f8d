#pragma once
// The plot settings of the main window as the variables the Edit Graph dialog's controls are
// bound to: one variable per row of the settings tables (named after the row's variable, so
// "size_x" or "grid_DOS_var" finds it), the figure options, the font, the two-colour scheme and
// the band colour with its swatch text. They are read into orvalis::PlotSettings whenever a
// figure is drawn or the defaults file written.
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

#include "app/variables.hpp"
#include "bandplot/plot_settings.hpp"

// The caption of the smeared DOS's width in Edit Graph, and the number its entry holds.
extern const char* const sigma_caption;
orvalis::SettingText read_sigma(const QString& text);
// The caption of the legends' font size in Edit Graph, and the number its entry holds.
extern const char* const legend_size_caption;
orvalis::SettingText read_legend_size(const QString& text);

// The variables of the figure options beyond the display switches.
struct FigureOptionVars {
    StringVar* kaxis;      // "counts" or "distance"
    StringVar* dos_mode;   // "histogram" or "smeared"
    DoubleVar* dos_sigma;  // eV, the entry text
    BoolVar* dos_scale_auto;
    StringVar* panels;       // "both", "bands" or "dos"
    StringVar* legend;       // "best", "inside", "outside" or "none"
    DoubleVar* legend_size;  // points, the entry text
    StringVar* project;      // projection groups of the DOS panel's "Projections..." ("Mo.d,S.p")
};

class PlotSettingVariables : public QObject {
    Q_OBJECT
  public:
    // Creates every variable, empty.
    explicit PlotSettingVariables(QObject* parent);

    // The sizes and geometry values (entry texts) in the order of orvalis::number_settings(),
    // and the display switches in the order of orvalis::switch_settings().
    const std::vector<DoubleVar*>& numbers() const { return number_vars_; }
    const std::vector<BoolVar*>& switches() const { return switch_vars_; }
    const FigureOptionVars& figure_options() const { return options_; }
    StringVar* initial_font() const { return initial_font_; }
    StringVar* initial_color_2plot() const { return initial_color_2plot_; }
    const QStringList& font_options() const { return font_options_; }
    const QStringList& color_2plot_options() const { return color_2plot_options_; }

    // The band colour and its swatch text ("#rrggbb").
    const std::array<double, 3>& color() const { return color_; }
    const QString& hx() const { return hx_; }
    // The colour picked in the chooser: components on its 0..255 scale divided by 256, so full
    // intensity is just under 1.
    void set_band_colour(const QColor& picked);

    // Fills every variable from stored settings (the font and scheme only where the store
    // names one of the known ones).
    void apply(const orvalis::StoredSettings& stored);
    // The settings as the figure reads them. Throws orvalis::Error naming the dialog entry
    // whose text is not a usable number.
    orvalis::PlotSettings plot_settings() const;
    // What is wrong with the first size entry or the sigma that cannot be used; "" when all
    // can.
    std::string problem() const;

  private:
    std::vector<DoubleVar*> number_vars_;
    std::vector<BoolVar*> switch_vars_;
    FigureOptionVars options_{};
    QStringList font_options_;
    StringVar* initial_font_;
    QStringList color_2plot_options_;
    StringVar* initial_color_2plot_;
    std::array<double, 3> color_{0, 0, 0};
    // Which components stand as whole numbers in the defaults file (see PlotSettings).
    std::array<bool, 3> color_whole_{true, true, true};
    QString hx_ = QStringLiteral("#000000");
};
