#pragma once
// The Edit Graph dialog: the plot settings as entries, option menus and checkboxes bound to
// the main window's setting variables (edits take effect in the settings at once), the band
// colour chooser with its swatch, "Save as Default" and "Save/Close". Its controls carry names
// for the tests and the accessibility tools: each size entry "<caption> entry", each option menu
// "<caption> menu", the swatch "frame".
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

class PlotSettingVariables;
class QCloseEvent;
class QFrame;
struct Prompts;

class EditGraphDialog : public QDialog {
    Q_OBJECT
  public:
    // Builds the dialog over `parent`: 800 x 650 (wider where the options column needs it), the
    // program's colour and icon, input to it alone; it is deleted when closed. `redraw` draws
    // the figure anew with the edited settings; `store_defaults` writes the defaults file.
    EditGraphDialog(QWidget* parent, PlotSettingVariables& settings, Prompts& prompts,
                    std::function<void()> redraw, std::function<void()> store_defaults);

    // "Color Band Structure": the colour chooser; a picked colour becomes the band colour and
    // paints the swatch, a cancelled one changes nothing.
    void choose_color();
    // "Save/Close": redraws the figure and closes the dialog, unless a size entry is not a
    // usable value (then says which and stays open).
    void close_update_graph();

    // The swatch showing the band colour.
    QFrame* frame() const { return frame_; }

  protected:
    // Closing with the window's X or Escape keeps the edits for the next drawing without
    // redrawing, but only when every size entry holds a usable value: otherwise it says which
    // entry is wrong and stays open, so a wrong value never reaches a figure.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    // Whether every size entry holds a usable value; otherwise says which does not and what to
    // do `then` ("press Save/Close again.").
    bool entries_usable(const QString& then);
    void build();

    PlotSettingVariables& settings_;
    Prompts& prompts_;
    std::function<void()> redraw_;
    std::function<void()> store_defaults_;
    QPointer<QFrame> frame_;
};
