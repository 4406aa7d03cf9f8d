#pragma once
// The KPOINTS dialog: the user picks a crystal system, types the lattice parameters and the
// number of k-points of the shortest segment, lists the high-symmetry path of the
// Setyawan-Curtarolo convention as one checkbox per segment, unticks what is not wanted and
// writes KPOINTS and POINTS.json into a folder.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/structure_listing.hpp"
#include "app/entry_item.hpp"
#include "app/variables.hpp"
#include "kpath/k_points.hpp"
#include "kpath/lattice_listing.hpp"

class QGridLayout;
class QLayout;

class KpointsDialog : public QDialog {
    Q_OBJECT
  public:
    // Builds nothing yet; create_kpoint builds the controls and shows the dialog.
    explicit KpointsDialog(QWidget* parent = nullptr);

    // Builds the controls with their starting values, takes the application's input (modal)
    // and shows the dialog without blocking.
    void create_kpoint();
    // "Create List of High-Symmetry Points": converts the entries, builds a new generator and
    // shows one ticked checkbox per segment of its path and the total. A refused listing shows
    // the reason and leaves the dialog exactly as it was.
    void create_list();
    // The point table of the current generator and the ticked segments, in path order.
    std::pair<orvalis::Points, orvalis::Path> get_new_path();
    // Runs on every write of a segment variable: shows the total of the ticked segments, or
    // why there is none.
    void click_path();
    // "Close": asks, then closes on OK.
    void close_kpoints();
    // "Create KPOINTS file": asks for a folder and writes POINTS.json and KPOINTS into it. It
    // writes only while the menu and the seven entries read exactly as they did at the last
    // listing, so the file holds the path of the lattice the dialog shows.
    void create_kpoints();
    // Whether the menu and the entries still read as they did at the last listing (false
    // before the first listing).
    bool listing_current() const;
    // "From structure...": reads a POSCAR, CONTCAR or vasprun.xml, finds its symmetry, sets
    // the menu and the six entries to its lattice and parameters, names the space group in the
    // status line and lists the path. A refused file shows the reason and changes nothing.
    void from_structure();
    // Enables the six entries the menu's lattice has as parameters and disables the others;
    // the texts of all of them are read as before.
    void update_entry_states();

    // ---- seams for the modal boxes (tests replace them so nothing blocks)
    std::function<QString()> choose_folder;                             // "" when cancelled
    std::function<void(const QString&)> show_error;                     // error box
    std::function<bool(const QString&, const QString&)> ask_ok_cancel;  // title, text; true on OK
    // After "Create KPOINTS file" wrote both files: the folder and the number of k-points.
    std::function<void(const QString& folder, long long kpoints)> written;
    // The structure file to read for "From structure..." ("" when cancelled).
    std::function<QString()> choose_structure_file;

    // ---- controls and state
    QGridLayout* grid = nullptr;
    QStringList crystal_options;
    StringVar* initial_crystal = nullptr;
    QComboBox* crystal_menu = nullptr;
    QLabel* crystal_label = nullptr;
    EntryItem* lattice_a = nullptr;
    EntryItem* lattice_b = nullptr;
    EntryItem* lattice_c = nullptr;
    EntryItem* lattice_alpha = nullptr;
    EntryItem* lattice_beta = nullptr;
    EntryItem* lattice_gamma = nullptr;
    EntryItem* minimum_d = nullptr;
    QPushButton* create_list_button = nullptr;
    QPushButton* create_kpoints_button = nullptr;
    QPushButton* close_kpoints_button = nullptr;
    QPushButton* from_structure_button = nullptr;
    // The status line: the space group of the structure the entries were filled from.
    QLabel* status_label = nullptr;
    // The structure of the last "From structure...", while the menu and the six entries read
    // as it filled them.
    std::optional<orvalis::StructureListing> structure;
    std::optional<orvalis::K_points> kpts;  // the generator of the last listing
    QLabel* label_Path = nullptr;           // built at the first listing
    QLabel* variant_label = nullptr;        // "Variant: BCT2", below the total
    // Below "Close" while the entries or the menu differ from the last listing: says why
    // "Create KPOINTS file" is off.
    QLabel* outdated_label = nullptr;
    std::vector<QCheckBox*> Check_path_button;
    std::vector<BoolVar*> path_var;
    EntryItem* kpt_nmb = nullptr;

  protected:
    // Escape asks the question of "Close" instead of closing at once, so a listing and its
    // ticks are not lost by a slip of the key.
    void reject() override;
    // Closing through the window manager closes at once, without the question.
    void closeEvent(QCloseEvent* event) override;

  private:
    bool closing_ = false;
    // Shows the total of `path` in "Number of Kpts" and enables writing, or shows why the
    // counts are refused and keeps "Create KPOINTS file" from writing. Returns the message of
    // a refusal, empty when the total is shown.
    QString show_total(const orvalis::Path& path, const orvalis::Points& points);
    void place_variant_label(int row, const QString& variant);
    // The menu's label and the seven entries as they stand, with their captions.
    orvalis::LatticeEntries typed_entries() const;
    // "Create KPOINTS file" is on when the last listing stands for what the dialog shows and
    // its ticked segments have counts; the note below "Close" says when the listing is out of
    // date.
    void update_create_button();

    // Whether the menu and the six parameter entries read as "From structure..." left them.
    bool entries_from_structure() const;
    std::array<std::string, 6> structure_texts_;
    QString structure_status_;            // what the status line says of the structure
    bool listed_from_structure_ = false;  // the last listing is the structure's

    std::string listed_crystal_;  // the crystal-system label of the last listing
    // The texts the last listing was made from (the menu's label and the seven entries).
    orvalis::LatticeEntries listed_entries_;
    bool counts_shown_ = false;  // the ticked segments of the listing have counts
    std::vector<QLayout*> check_cells_;
    QLayout* variant_cell_ = nullptr;
};
