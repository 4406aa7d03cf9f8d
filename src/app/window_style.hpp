#pragma once
// What every window of Orvalis shares: the background colour, the program icon, the bold
// caption font, and the pictures the program expects in its working directory (with those of the
// installed program, then the copies built into the program, standing in for any that are
// missing there).
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <array>

// "#%02x%02x%02x" of a red, green, blue triple of 0..255.
QString _from_rgb(const std::array<int, 3>& rgb);

inline constexpr std::array<int, 3> window_rgb{11, 165, 193};      // #0ba5c1
inline constexpr std::array<int, 3> input_rgb{11, 112, 141};       // #0b708d
inline constexpr std::array<int, 3> dos_panel_rgb{175, 188, 205};  // #afbccd

// Paints `w` (a window) with the background #0ba5c1.
void apply_window_background(QWidget* w);
// Paints any widget with `colour`.
void apply_background(QWidget* w, const QString& colour);

// Captions with a ridge border: light grey, text at the left, `ipadx`-style width added later.
void style_ridge_label(QLabel* label);

// Helvetica 10 bold: captions and buttons.
QFont window_font();

// "icon_band.ico" from the working directory, else from the installed program's share folder,
// else the built-in copy.
QIcon program_icon();

// The bytes of `name` ("rgb_triangle.png", "icon_band.ico", ...): the file in the working
// directory when it is there, else the one in the installed program's share folder, else the
// copy built into the program; empty when none exists.
QByteArray picture_bytes(const QString& name);
