#include "app/kpoints_dialog.hpp"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <array>
#include <numeric>

#include "app/bindings.hpp"
#include "app/grid_cell.hpp"
#include "app/window_style.hpp"
#include "common/error.hpp"
#include "common/number_format.hpp"
#include "common/number_parse.hpp"
#include "kpath/crystal_systems.hpp"
#include "kpath/kpoints_writer.hpp"
#include "kpath/lattice_listing.hpp"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

KpointsDialog::KpointsDialog(QWidget* parent) : QDialog(parent) {
    choose_folder = [this] { return QFileDialog::getExistingDirectory(this); };
    show_error = [this](const QString& text) { QMessageBox::critical(this, QString(), text); };
    ask_ok_cancel = [this](const QString& title, const QString& text) {
        return QMessageBox::warning(this, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                    QMessageBox::Ok) == QMessageBox::Ok;
    };
    choose_structure_file = [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("Structure file"), QString(),
            QStringLiteral("Structure files (POSCAR* CONTCAR* *.vasp vasprun.xml* *.xml);;"
                           "All files (*)"));
    };
}

void KpointsDialog::create_kpoint() {
    // The window: background, size, icon, and the application's input while open.
    setAttribute(Qt::WA_DeleteOnClose);
    apply_window_background(this);
    setWindowTitle(QStringLiteral("Orvalis \u2014 KPOINTS"));
    resize(700, 650);
    setWindowIcon(program_icon());
    setWindowModality(Qt::ApplicationModal);
    grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    // The crystal-system menu and its caption.
    for (const auto& label : orvalis::crystal_labels_menu_order()) crystal_options << qs(label);
    initial_crystal = new StringVar(this, crystal_options.front());
    crystal_label = new QLabel(QStringLiteral("Crystal System"), this);
    style_ridge_label(crystal_label);
    place_in_grid(grid, crystal_label, {0, 0, 1, 1, 10, 10, 10, 32, 0, Qt::AlignCenter});
    crystal_menu = new QComboBox(this);
    crystal_menu->addItems(crystal_options);
    bind_combo_box(crystal_menu, initial_crystal);
    place_in_grid(grid, crystal_menu, {0, 1, 1, 1, 10, 10, 10, 0, 0, Qt::AlignCenter});

    // The seven labelled entries, captioned and filled as a new listing starts: the lengths,
    // the angles and "Minimum # of points".
    EntryItem** items[orvalis::lattice_entry_count] = {
        &lattice_a,    &lattice_b,     &lattice_c, &lattice_alpha,
        &lattice_beta, &lattice_gamma, &minimum_d};
    const int caption_ipadx[orvalis::lattice_entry_count] = {5, 5, 5, 41, 45, 36, 17};
    const orvalis::LatticeEntries start;
    for (std::size_t i = 0; i < orvalis::lattice_entry_count; ++i) {
        EntryItem* item =
            new EntryItem(this, QString::fromStdString(start.names[i]), static_cast<int>(i) + 1, 1);
        item->create_EntryItem(10, 6, caption_ipadx[i]);
        item->set_name(QString::fromStdString(start.texts[i]));
        *items[i] = item;
    }
    const std::array<EntryItem*, orvalis::lattice_entry_count> entry_items{
        lattice_a, lattice_b, lattice_c, lattice_alpha, lattice_beta, lattice_gamma, minimum_d};

    // The three buttons; writing waits for a listing.
    auto button = [this](const QString& text, int r, void (KpointsDialog::*action)()) {
        auto* b = new QPushButton(text, this);
        b->setFont(window_font());
        place_in_grid(grid, b, {r, 0, 1, 2, 0, 10, 10, 4, 0, Qt::AlignCenter});
        connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        return b;
    };
    create_list_button = button(QStringLiteral("Create List of High-Symmetry Points"), 8,
                                &KpointsDialog::create_list);
    create_kpoints_button =
        button(QStringLiteral("Create KPOINTS file"), 9, &KpointsDialog::create_kpoints);
    create_kpoints_button->setEnabled(false);
    close_kpoints_button = button(QStringLiteral("Close"), 10, &KpointsDialog::close_kpoints);

    // A listing stands for the texts it was made from: any edit of an entry or the menu after
    // it keeps "Create KPOINTS file" off until the list is made again (or the texts are put
    // back), so a file never holds the path of another lattice than the one shown.
    outdated_label = new QLabel(
        QStringLiteral("The entries differ from the listed path:\nlist again to write KPOINTS."),
        this);
    outdated_label->setObjectName(QStringLiteral("outdated_label"));
    outdated_label->setFont(window_font());
    outdated_label->setAlignment(Qt::AlignCenter);
    place_in_grid(grid, outdated_label, {11, 0, 1, 2, 0, 0, 10, 0, 0, Qt::AlignCenter});
    outdated_label->hide();
    for (EntryItem* item : entry_items)
        connect(item->entry, &QLineEdit::textChanged, this, [this] { update_create_button(); });
    connect(initial_crystal, &StringVar::written, this, [this] { update_create_button(); });

    // "From structure..." and the status line naming what it found, below the note.
    from_structure_button =
        button(QStringLiteral("From structure..."), 12, &KpointsDialog::from_structure);
    status_label = new QLabel(this);
    status_label->setObjectName(QStringLiteral("status_label"));
    status_label->setFont(window_font());
    status_label->setAlignment(Qt::AlignCenter);
    // The last row, across all columns, below the longest path's checkboxes and the variant.
    place_in_grid(grid, status_label, {40, 0, 1, 5, 0, 10, 10, 0, 0, Qt::AlignCenter});
    connect(initial_crystal, &StringVar::written, this, [this] { update_entry_states(); });
    update_entry_states();

    // No segments yet.
    Check_path_button.clear();
    path_var.clear();

    // "Number of Kpts": built read-only in column 4, placed by the first listing.
    kpt_nmb = new EntryItem(this, QStringLiteral("Number of Kpts"), 0, 4, 10, 6, 20, 1,
                            EntryState::disabled);

    show();
}

void KpointsDialog::create_list() {
    // Everything that can be refused is done first, on a new generator, so that a refused
    // listing leaves the old checkboxes, the old generator and the old button state alone.
    const orvalis::LatticeEntries entries = typed_entries();
    std::optional<orvalis::LatticeListing> listing;
    const bool from_structure = entries_from_structure();
    try {
        if (from_structure) {
            // The structure's parameters stand in the setting of its POSCAR_standard: they are
            // listed as they are, without the re-ordering typed lengths get.
            listing = orvalis::list_lattice_in_standard_setting(
                structure->cell.label, structure->cell.parameters,
                orvalis::require_whole(entries.texts[6], entries.names[6]));
        } else {
            listing = orvalis::list_lattice(entries);
        }
    } catch (const std::exception& e) {
        show_error(QString::fromUtf8(e.what()));
        return;
    }
    const orvalis::Lattice_table* table = &listing->table;

    // The listing stands: replace the checkboxes of the earlier one.
    for (QLayout* cell : check_cells_) remove_from_grid(grid, cell);
    check_cells_.clear();
    for (QCheckBox* box : Check_path_button) delete box;
    for (BoolVar* var : path_var) delete var;
    Check_path_button.clear();
    path_var.clear();
    kpts = listing->kpts;
    listed_from_structure_ = from_structure;
    listed_crystal_ = listing->label;
    listed_entries_ = entries;

    if (!label_Path) {
        label_Path = new QLabel(QStringLiteral("KPoint_Path"), this);
        label_Path->setFont(window_font());
        place_in_grid(grid, label_Path, {0, 3, 1, 2, 0, 10, 5, 0, 0, Qt::AlignCenter});
    }

    int n = 1;
    for (const auto& seg : table->path) {
        auto* var = new BoolVar(this, false);
        path_var.push_back(var);
        auto* box = new QCheckBox(qs(seg[0] + " --> " + seg[1]), this);
        bind_check_box(box, var);
        Check_path_button.push_back(box);
        check_cells_.push_back(
            place_in_grid(grid, box, {n, 3, 1, 2, 0, 10, 10, 20, 0, Qt::AlignCenter}));
        box->show();
        var->set(true);
        ++n;
    }

    kpt_nmb->row = static_cast<int>(table->path.size()) + 1;
    kpt_nmb->create_EntryItem(10, 6, 10);
    const QString refused = show_total(table->path, table->points);
    place_variant_label(kpt_nmb->row + 1, qs(table->variant));

    // The write traces come last, so ticking the new boxes above did not run them.
    for (BoolVar* var : path_var)
        connect(var, &BoolVar::written, this, [this](bool) { click_path(); });

    if (!refused.isEmpty()) show_error(refused);
}

std::pair<orvalis::Points, orvalis::Path> KpointsDialog::get_new_path() {
    if (!kpts) return {};
    auto table = kpts->Kpoint_path();
    if (!table) return {};
    orvalis::Path kept;
    for (std::size_t i = 0; i < path_var.size() && i < table->path.size(); ++i)
        if (path_var[i]->get()) kept.push_back(table->path[i]);
    return {std::move(table->points), std::move(kept)};
}

void KpointsDialog::click_path() {
    auto [points, kept] = get_new_path();
    show_total(kept, points);
}

QString KpointsDialog::show_total(const orvalis::Path& path, const orvalis::Points& points) {
    try {
        const orvalis::List_data counts = kpts->min_distance(path, points);
        const long long total = std::accumulate(counts.begin(), counts.end(), 0LL);
        kpt_nmb->set_name(QString::number(total));
        kpt_nmb->entry->setToolTip(QString());
        counts_shown_ = true;
        update_create_button();
        return {};
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        kpt_nmb->set_name(message);
        kpt_nmb->entry->setCursorPosition(0);
        kpt_nmb->entry->setToolTip(message);
        counts_shown_ = false;
        update_create_button();
        return message;
    }
}

orvalis::LatticeEntries KpointsDialog::typed_entries() const {
    orvalis::LatticeEntries entries;
    entries.label = initial_crystal->get().toStdString();
    const EntryItem* items[orvalis::lattice_entry_count] = {
        lattice_a, lattice_b, lattice_c, lattice_alpha, lattice_beta, lattice_gamma, minimum_d};
    for (std::size_t i = 0; i < orvalis::lattice_entry_count; ++i) {
        entries.texts[i] = items[i]->get_name().toStdString();
        entries.names[i] = items[i]->name.toStdString();
    }
    return entries;
}

bool KpointsDialog::listing_current() const {
    if (!kpts) return false;
    const orvalis::LatticeEntries typed = typed_entries();
    return typed.label == listed_entries_.label && typed.texts == listed_entries_.texts;
}

void KpointsDialog::update_create_button() {
    // The status line names the structure while the entries read as it filled them.
    if (status_label)
        status_label->setText(entries_from_structure() ? structure_status_ : QString());
    const bool current = listing_current();
    create_kpoints_button->setEnabled(current && counts_shown_);
    outdated_label->setVisible(kpts && !current);
}

void KpointsDialog::place_variant_label(int row, const QString& variant) {
    if (!variant_label) {
        variant_label = new QLabel(this);
        variant_label->setFont(window_font());
        variant_label->setObjectName(QStringLiteral("variant_label"));
    }
    variant_label->setText(QStringLiteral("Variant: ") + variant);
    remove_from_grid(grid, variant_cell_);
    variant_cell_ =
        place_in_grid(grid, variant_label, {row, 3, 1, 2, 0, 0, 5, 0, 0, Qt::AlignCenter});
    variant_label->show();
}

void KpointsDialog::close_kpoints() {
    if (ask_ok_cancel(QStringLiteral("Exit?"), QStringLiteral("Are you sure you want to exit?")))
        close();
}

void KpointsDialog::reject() {
    if (closing_)
        QDialog::reject();
    else
        close_kpoints();
}

void KpointsDialog::closeEvent(QCloseEvent* event) {
    closing_ = true;
    QDialog::closeEvent(event);
    closing_ = false;
}

void KpointsDialog::create_kpoints() {
    if (!kpts) return;
    if (!listing_current()) {
        show_error(
            QStringLiteral("The entries differ from those of the listed path. Create the "
                           "list of high-symmetry points again before writing KPOINTS."));
        return;
    }
    const QString folder = choose_folder();
    if (folder.isEmpty()) return;
    auto [points, kept] = get_new_path();
    try {
        if (listed_from_structure_ && structure && !structure->cell.standard_primitive &&
            ask_ok_cancel(
                QStringLiteral("POSCAR_standard"),
                QStringLiteral("The cell of %1 is not the standard primitive cell, in which the "
                               "k-points' coordinates hold.\n\nWrite POSCAR_standard beside "
                               "KPOINTS? The band run must use it.")
                    .arg(qs(orvalis::shown_name(structure->structure.file))))) {
            // The three files as one group, the ticks as they stand.
            orvalis::StructureListing l = *structure;
            l.listing.kpts = *kpts;
            l.listing.label = listed_crystal_;
            for (std::size_t i = 0; i < l.listing.ticked.size() && i < path_var.size(); ++i)
                l.listing.ticked[i] = path_var[i]->get();
            const orvalis::StructureKpointsFiles files =
                orvalis::write_structure_kpoints_files(folder.toStdString(), l);
            long long total = 0;
            for (long long c : files.counts) total += c;
            if (written) written(folder, total);
            return;
        }
        // The header names the lattice whose points were listed, whatever the menu shows now.
        const orvalis::List_data counts = orvalis::write_kpoints_files(
            folder.toStdString(), listed_crystal_, *kpts, points, kept);
        long long total = 0;
        for (long long c : counts) total += c;
        if (written) written(folder, total);
    } catch (const std::exception& e) {
        show_error(QString::fromUtf8(e.what()));
    }
}

void KpointsDialog::from_structure() {
    const QString path = choose_structure_file();
    if (path.isEmpty()) return;
    std::optional<orvalis::StructureListing> found;
    try {
        const long long factor =
            orvalis::require_whole(minimum_d->get_name().toStdString(), "Minimum # of points");
        found = orvalis::structure_listing(path.toStdString(), orvalis::default_symprec, factor);
    } catch (const std::exception& e) {
        show_error(QString::fromUtf8(e.what()));
        return;
    }
    structure = std::move(found);
    const orvalis::LatticeParameters& p = structure->cell.parameters;
    const double values[6] = {p.a, p.b, p.c, p.alpha, p.beta, p.gamma};
    EntryItem* items[6] = {lattice_a,     lattice_b,    lattice_c,
                           lattice_alpha, lattice_beta, lattice_gamma};
    for (int i = 0; i < 6; ++i) {
        // The shortest text that reads back as the same number, as the entries show numbers.
        structure_texts_[static_cast<std::size_t>(i)] = orvalis::shortest_entry_text(values[i]);
        items[i]->update(qs(structure_texts_[static_cast<std::size_t>(i)]));
    }
    initial_crystal->set(qs(structure->cell.label));
    const orvalis::StandardCell& c = structure->cell;
    structure_status_ =
        QStringLiteral("%1: space group %2 (%3), %4; %5")
            .arg(QFileInfo(path).fileName(), qs(c.spacegroup))
            .arg(c.number)
            .arg(qs(c.pearson),
                 c.standard_primitive
                     ? QStringLiteral("the standard primitive cell")
                     : QStringLiteral("not the standard primitive cell: the band run must use "
                                      "POSCAR_standard"));
    status_label->setText(structure_status_);
    create_list();
}

bool KpointsDialog::entries_from_structure() const {
    if (!structure) return false;
    const orvalis::LatticeEntries typed = typed_entries();
    if (typed.label != structure->cell.label) return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (typed.texts[i] != structure_texts_[i]) return false;
    return true;
}

void KpointsDialog::update_entry_states() {
    // The parameters each lattice has: one length for cubic ones, a and c for hexagonal and
    // tetragonal ones, a and alpha for the rhombohedral one, three lengths for orthorhombic
    // ones, and the lengths and angles for monoclinic (whichever angle is not 90) and
    // triclinic ones.
    const std::string pearson = initial_crystal->get().right(2).toStdString();
    const char family = pearson.empty() ? 'a' : pearson[0];
    bool used[6] = {true, true, true, true, true, true};
    switch (family) {
        case 'c':
            used[1] = used[2] = used[3] = used[4] = used[5] = false;
            break;
        case 'h':
            if (pearson == "hR") {
                used[1] = used[2] = used[4] = used[5] = false;
            } else {
                used[1] = used[3] = used[4] = used[5] = false;
            }
            break;
        case 't':
            used[1] = used[3] = used[4] = used[5] = false;
            break;
        case 'o':
            used[3] = used[4] = used[5] = false;
            break;
        default:
            break;
    }
    EntryItem* items[6] = {lattice_a,     lattice_b,    lattice_c,
                           lattice_alpha, lattice_beta, lattice_gamma};
    for (int i = 0; i < 6; ++i) items[i]->entry->setEnabled(used[i]);
}
