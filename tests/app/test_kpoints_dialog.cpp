// The KPOINTS dialog: starting state, listing, ticking, relisting, refused listings, writing
// and closing. Boxes and the folder chooser answer from the test, so nothing blocks.
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "../kpath/cubic_kpoints_example.hpp"
#include "analysis/structure_listing.hpp"
#include "app/grid_cell.hpp"
#include "app/kpoints_dialog.hpp"
#include "app/main_application.hpp"
#include "common/text_file.hpp"

namespace {

// Holds one open dialog together with the answers and records of its callbacks. The dialog is a
// child of owner, which deletes it if it has not been closed before. The QWidget member makes the
// struct non-copyable, so the this pointer captured by the callbacks stays right.
struct Harness {
    QWidget owner;
    // Becomes null by itself when the dialog is deleted; the closing tests rely on that to see
    // whether it is really gone.
    QPointer<KpointsDialog> d;
    QStringList errors;
    // Answer of the folder chooser. An empty string, the starting value, stands for a cancelled
    // choice.
    QString folder;
    bool answer_ok = false;
    int questions = 0;
    // Two entries per question, the title and then the text, so asked[0] is the title of the first
    // question since the last clear.
    QStringList asked;

    Harness() {
        d = new KpointsDialog(&owner);
        d->show_error = [this](const QString& m) { errors << m; };
        d->choose_folder = [this] { return folder; };
        d->ask_ok_cancel = [this](const QString& title, const QString& text) {
            ++questions;
            asked << title << text;
            return answer_ok;
        };
        // Called once the three callbacks are in place, so whatever it shows or asks already goes
        // to the harness.
        d->create_kpoint();
    }

    // Replaces the text through real key events, which a disabled line edit ignores. Choose a
    // lattice that has the entry before typing into it, or the field is left empty.
    void type(EntryItem* e, const QString& text) {
        e->entry->clear();
        QTest::keyClicks(e->entry, text);
    }
    // Goes through the button like a user. A refused listing shows up as a new string in errors,
    // not as a return value.
    void list() { d->create_list_button->click(); }
    QString total() const { return d->kpt_nmb->get_name(); }
    // Labels in the order of the path. The same index in path_var belongs to the same segment.
    QStringList boxes() const {
        QStringList out;
        for (auto* b : d->Check_path_button) out << b->text();
        return out;
    }
    // Finds a checkbox by its exact label, or gives nullptr. Look it up again after a listing,
    // since relisting deletes the old checkboxes.
    QCheckBox* box(const QString& text) const {
        for (auto* b : d->Check_path_button)
            if (b->text() == text) return b;
        return nullptr;
    }
    // Row and column of a widget in the dialog's grid; the row is -1 for a widget that is not in
    // the grid.
    GridPosition where(const QWidget* w) const { return grid_position(d->grid, w); }
};

}  // namespace

// Qt Test runs the private slots one by one as separate tests. They build their own dialogs, so
// ticks, typed texts and errors do not carry over from one test to the next.
class TestKpointsDialog : public QObject {
    Q_OBJECT
  private slots:
    void starting_state();
    void listing_with_starting_values();
    void unticking_rescales_the_total();
    void second_listing_replaces_the_checkboxes();
    void refused_listing_leaves_the_dialog_as_it_was();
    void degenerate_segment_can_be_unticked();
    void entries_count_only_from_the_next_listing();
    void edits_after_listing_keep_writing_off_until_listed_again();
    void writes_the_ticked_segments();
    void close_asks_and_window_manager_does_not();
    void opened_from_the_main_window();
    void from_structure_fills_the_entries_and_offers_poscar_standard();
    void from_structure_refused_changes_nothing();
    void entries_the_lattice_does_not_have_are_disabled();
    void structure_lengths_are_listed_in_their_setting();
};

void TestKpointsDialog::starting_state() {
    Harness h;
    KpointsDialog* d = h.d;
    QCOMPARE(d->size(), QSize(700, 650));
    QCOMPARE(d->windowModality(), Qt::ApplicationModal);
    QVERIFY(d->isVisible());
    QCOMPARE(d->crystal_menu->currentText(), QString("Triclinic, primitive, aP"));
    QCOMPARE(d->initial_crystal->get(), QString("Triclinic, primitive, aP"));
    QCOMPARE(d->crystal_menu->count(), 14);
    QCOMPARE(d->crystal_menu->itemText(13), QString("Cubic, body-centered, cI"));
    QStringList values;
    // The order here must match the expected list below: three lengths, three angles, then the
    // minimum number of points.
    for (auto* e : {d->lattice_a, d->lattice_b, d->lattice_c, d->lattice_alpha, d->lattice_beta,
                    d->lattice_gamma, d->minimum_d})
        values << e->get_name();
    QCOMPARE(values, QStringList({"1", "1", "1", "90", "90", "90", "10"}));
    QCOMPARE(d->minimum_d->label->text(), QString("Minimum # of points"));
    QCOMPARE(h.where(d->minimum_d->entry).row, 7);
    QCOMPARE(h.where(d->minimum_d->entry).column, 1);
    QVERIFY(d->create_list_button->isEnabled());
    QVERIFY(!d->create_kpoints_button->isEnabled());
    QVERIFY(d->close_kpoints_button->isEnabled());
    QCOMPARE(h.where(d->create_kpoints_button).row, 9);
    QCOMPARE(h.where(d->create_kpoints_button).columnspan, 2);
    // Columns 3 and 4 are empty.
    QVERIFY(d->label_Path == nullptr);
    QVERIFY(d->Check_path_button.empty());
    QVERIFY(d->path_var.empty());
    // The field for the total exists from the start, but it is hidden and outside the grid until a
    // listing places it below the checkboxes.
    QVERIFY(!d->kpt_nmb->entry->isVisible());
    QCOMPARE(h.where(d->kpt_nmb->entry).row, -1);
    QVERIFY(!d->kpts.has_value());
}

void TestKpointsDialog::listing_with_starting_values() {
    Harness h;
    KpointsDialog* d = h.d;
    h.list();
    QVERIFY(h.errors.isEmpty());
    // With a = b = c = 1 and right angles the segment lengths are 0.5, 0.5, 0.707, 0.5, 0.707,
    // 0.707 and 0.866. Many totals in the other tests follow from these seven.
    QCOMPARE(h.boxes(), QStringList({"X --> Gamma", "Gamma --> Y", "L --> Gamma", "Gamma --> Z",
                                     "N --> Gamma", "Gamma --> M", "R --> Gamma"}));
    for (std::size_t i = 0; i < d->Check_path_button.size(); ++i) {
        QVERIFY(d->Check_path_button[i]->isChecked());
        QVERIFY(d->path_var[i]->get());
        // Row 0 holds the heading, so segment i sits in row i + 1. The cast is needed because
        // QCOMPARE wants both sides to have the same type.
        QCOMPARE(h.where(d->Check_path_button[i]).row, int(i) + 1);
        QCOMPARE(h.where(d->Check_path_button[i]).column, 3);
    }
    QVERIFY(d->label_Path != nullptr);
    QCOMPARE(d->label_Path->text(), QString("KPoint_Path"));
    QCOMPARE(h.where(d->label_Path).row, 0);
    QCOMPARE(h.where(d->label_Path).column, 3);
    // The shortest ticked segment gets the minimum of 10 points and the others are scaled by
    // length with the fraction dropped: 10 + 10 + 14 + 10 + 14 + 14 + 17 = 89.
    QCOMPARE(h.total(), QString("89"));
    QVERIFY(d->kpt_nmb->entry->isVisible());
    QVERIFY(!d->kpt_nmb->entry->isEnabled());
    // One row below the last of the seven checkboxes; its place depends on how many segments were
    // listed.
    QCOMPARE(h.where(d->kpt_nmb->entry).row, 8);
    QCOMPARE(h.where(d->kpt_nmb->entry).column, 4);
    QCOMPARE(h.where(d->kpt_nmb->label).column, 3);
    QCOMPARE(d->variant_label->text(), QString("Variant: TRI1a"));
    QVERIFY(d->create_kpoints_button->isEnabled());
}

void TestKpointsDialog::unticking_rescales_the_total() {
    Harness h;
    h.list();
    // Takes away the longest segment with its 17 points: 89 - 17 = 72. The shortest length is
    // still 0.5, so the other counts do not move.
    h.box("R --> Gamma")->click();
    QCOMPARE(h.total(), QString("72"));
    QVERIFY(!h.d->path_var[6]->get());
    h.box("R --> Gamma")->click();
    QCOMPARE(h.total(), QString("89"));
    // Without the three segments of length 0.5 the shortest is sqrt(2)/2: 10, 10, 10, 12.
    for (const char* text : {"X --> Gamma", "Gamma --> Y", "Gamma --> Z"}) h.box(text)->click();
    // The counts that remain are rescaled, not just summed: 0.866 / 0.707 * 10 = 12.2 gives 12 for
    // R --> Gamma, where it had 17 before.
    QCOMPARE(h.total(), QString("42"));
    for (auto* b : h.d->Check_path_button)
        if (b->isChecked()) b->click();
    // With no segment ticked there is no shortest length to scale by, and the total has to be a
    // plain 0.
    QCOMPARE(h.total(), QString("0"));
    auto [points, kept] = h.d->get_new_path();
    QVERIFY(kept.empty());
    // Unticking filters the segments but not the table of points: Gamma, X, Y, L, Z, N, M and R
    // are still there.
    QCOMPARE(points.size(), std::size_t(8));
}

void TestKpointsDialog::second_listing_replaces_the_checkboxes() {
    Harness h;
    h.list();
    // Watches a checkbox of the first listing. It must be null right after the second one, with no
    // event loop run in between, so the old checkboxes have to be deleted at once.
    QPointer<QCheckBox> old_last = h.d->Check_path_button.back();
    h.d->initial_crystal->set("Cubic, primitive, cP");
    // Setting the variable also moves the menu, which is why the tests can choose a lattice
    // without opening the drop-down list.
    QCOMPARE(h.d->crystal_menu->currentText(), QString("Cubic, primitive, cP"));
    h.list();
    QCOMPARE(h.boxes(), QStringList({"Gamma --> X", "X --> M", "M --> Gamma", "Gamma --> R",
                                     "R --> X", "M --> R"}));
    QVERIFY(old_last.isNull());
    QCOMPARE(h.d->path_var.size(), std::size_t(6));
    // Lengths 0.5, 0.5, 0.707, 0.866, 0.707 and 0.5 give 10 + 10 + 14 + 17 + 14 + 10 = 75.
    QCOMPARE(h.total(), QString("75"));
    // Six segments instead of seven, so the field for the total moves up from row 8 to row 7.
    QCOMPARE(h.where(h.d->kpt_nmb->entry).row, 7);
    QCOMPARE(h.where(h.d->Check_path_button.back()).row, 6);
    QCOMPARE(h.d->variant_label->text(), QString("Variant: CUB"));
    // Keys, not labels, on the checkboxes.
    h.d->initial_crystal->set("Tetragonal, body-centered, tI");
    h.type(h.d->lattice_c, "2");
    h.type(h.d->lattice_a, "1");
    h.list();
    QVERIFY(h.box("Y --> Sigma") != nullptr);
    QVERIFY(h.box("Sigma --> Gamma") != nullptr);
    // The variant depends on the lengths too: c = 2 is longer than a = 1 here.
    QCOMPARE(h.d->variant_label->text(), QString("Variant: BCT2"));
}

void TestKpointsDialog::refused_listing_leaves_the_dialog_as_it_was() {
    // Before any listing: nothing appears and writing stays off.
    {
        Harness h;
        h.type(h.d->lattice_alpha, "abc");
        h.list();
        QCOMPARE(h.errors.size(), 1);
        QVERIFY(h.errors[0].contains("Alpha / deg"));
        QVERIFY(h.d->Check_path_button.empty());
        QVERIFY(h.d->label_Path == nullptr);
        QVERIFY(!h.d->create_kpoints_button->isEnabled());
        // Nothing is stored for a refused first listing, so code that reads kpts has to allow for
        // it being empty.
        QVERIFY(!h.d->kpts.has_value());
    }
    // After a listing with one segment unticked.
    struct Case {
        const char* crystal;
        // A pointer to member lets a row name the field to spoil before the dialog of that row
        // exists; it is applied below with h.d->*c.entry.
        EntryItem* KpointsDialog::*entry;
        const char* text;
        const char* message;
    } cases[] = {
        {"Triclinic, primitive, aP", &KpointsDialog::minimum_d, "10.5", "not a whole number"},
        {"Triclinic, primitive, aP", &KpointsDialog::minimum_d, "1", "below 2"},
        {"Triclinic, primitive, aP", &KpointsDialog::lattice_a, "", "is not a number"},
        {"Triclinic, primitive, aP", &KpointsDialog::lattice_beta, "80", "no triclinic table"},
        {"Triclinic, primitive, aP", &KpointsDialog::lattice_alpha, "180", "strictly between"},
        {"Tetragonal, body-centered, tI", &KpointsDialog::lattice_c, "0", "above zero"},
        {"Rhombohedral, primitive, hR", &KpointsDialog::lattice_alpha, "120", "120 degrees"},
    };
    for (const auto& c : cases) {
        // A new dialog per row, brought to the same known state: seven segments, the last one
        // unticked, total 72.
        Harness h;
        h.list();
        h.box("R --> Gamma")->click();
        // Copies of the pointers, not of the labels. A dialog that rebuilt equal-looking
        // checkboxes after the refusal would fail the comparison further down.
        const auto boxes = h.d->Check_path_button;
        const auto vars = h.d->path_var;
        // Typed while the triclinic menu entry enables it; only the mixed case reads it with
        // beta = 80.
        h.type(h.d->lattice_alpha, "100");
        // Changes the lattice before the bad text is typed, so that the entry named by the row is
        // enabled for it.
        h.d->initial_crystal->set(c.crystal);
        h.type(h.d->*c.entry, c.text);
        h.list();
        QCOMPARE(h.errors.size(), 1);
        // Exactly one message, and the one meant for this row; a refusal for another reason would
        // otherwise pass unnoticed.
        QVERIFY2(h.errors[0].contains(c.message), qPrintable(h.errors[0]));
        QVERIFY(h.d->Check_path_button == boxes);
        QVERIFY(h.d->path_var == vars);
        QCOMPARE(h.boxes().size(), 7);
        QVERIFY(!h.d->path_var[6]->get());
        QCOMPARE(h.total(), QString("72"));
        QCOMPARE(h.d->kpts->ibrav, std::string("Triclinic, primitive, aP"));
        // The entry for alpha reads 100, or the text of the row, by now. The stored listing must
        // still hold the 90 it was made with.
        QCOMPARE(h.d->kpts->alpha, 90.0);
        // The old listing no longer stands for the entries: it is not written.
        QVERIFY(!h.d->create_kpoints_button->isEnabled());
        QCOMPARE(h.d->variant_label->text(), QString("Variant: TRI1a"));
        // The old listing still follows its ticks.
        h.box("R --> Gamma")->click();
        QCOMPARE(h.total(), QString("89"));
    }
}

void TestKpointsDialog::degenerate_segment_can_be_unticked() {
    Harness h;
    // At the starting angle of 90 degrees P falls on Z and P1 falls on Q1, so two of the nine
    // segments have length zero and cannot serve as the shortest length to scale by.
    h.d->initial_crystal->set("Rhombohedral, primitive, hR");
    h.list();
    // The listing stands, says which segment is degenerate and keeps writing off.
    QCOMPARE(h.errors.size(), 1);
    QVERIFY2(h.errors[0].contains("P --> Z"), qPrintable(h.errors[0]));
    QCOMPARE(h.boxes().size(), 9);
    // The field for the total shows the same message in place of a number, so code that reads it
    // must not expect digits.
    QCOMPARE(h.total(), h.errors[0]);
    QVERIFY(!h.d->create_kpoints_button->isEnabled());
    QCOMPARE(h.d->variant_label->text(), QString("Variant: RHL2"));
    h.box("P --> Z")->click();
    // One degenerate segment is reported at a time: with P --> Z out of the way the next one is
    // named, and writing stays off.
    QVERIFY(h.total().contains("P1 --> Q1"));
    QVERIFY(!h.d->create_kpoints_button->isEnabled());
    h.box("P1 --> Q1")->click();
    bool whole = false;
    h.total().toLongLong(&whole);
    // The conversion succeeds only if the field holds a whole number, which shows that the message
    // has gone. The number itself is not checked.
    QVERIFY2(whole, qPrintable(h.total()));
    QVERIFY(h.d->create_kpoints_button->isEnabled());
    // Ticking the segment again brings the fault back, so the state of the button follows the
    // present ticks and not the last good total.
    h.box("P --> Z")->click();
    QVERIFY(!h.d->create_kpoints_button->isEnabled());
    QCOMPARE(h.errors.size(), 1);  // ticking shows no box, only the field
}

void TestKpointsDialog::entries_count_only_from_the_next_listing() {
    Harness h;
    h.list();
    h.type(h.d->minimum_d, "20");
    // Off and on again forces the total to be worked out anew. It still uses the minimum of 10
    // stored with the listing, not the 20 now in the entry.
    h.box("R --> Gamma")->click();
    h.box("R --> Gamma")->click();
    QCOMPARE(h.total(), QString("89"));
    h.list();
    // The last count shows that fractions are dropped and not rounded: 0.866 / 0.5 * 20 = 34.64
    // gives 34.
    QCOMPARE(h.total(), QString("178"));  // 20, 20, 28, 20, 28, 28, 34
}

void TestKpointsDialog::edits_after_listing_keep_writing_off_until_listed_again() {
    // Body-centred tetragonal with c = 5 is listed (BCT2); then one edit. Until the list is
    // made again, "Create KPOINTS file" is off, the note says why, and even a direct call
    // writes nothing: the file would hold the path of the lattice listed, not of the one shown.
    struct Case {
        // Printed when a check fails, since the rows share the same lines of code.
        const char* what;
        std::function<void(Harness&)> edit;
        bool lists_again;  // the edited entries make a listing (else it is refused)
    } cases[] = {
        {"c from 5 to 2", [](Harness& h) { h.type(h.d->lattice_c, "2"); }, true},
        {"a text that is no number", [](Harness& h) { h.type(h.d->lattice_a, "5,43x"); }, false},
        {"Minimum # of points", [](Harness& h) { h.type(h.d->minimum_d, "20"); }, true},
        {"the lattice menu",
         [](Harness& h) { h.d->initial_crystal->set("Cubic, body-centered, cI"); }, true},
    };
    for (const Case& c : cases) {
        Harness h;
        QTemporaryDir dir;
        h.folder = dir.path();
        h.d->initial_crystal->set("Tetragonal, body-centered, tI");
        h.type(h.d->lattice_c, "5");
        h.list();
        QCOMPARE(h.d->variant_label->text(), QString("Variant: BCT2"));
        QVERIFY(h.d->create_kpoints_button->isEnabled());
        // isHidden() tells whether the label itself was hidden, whatever the state of its parents;
        // isVisible() would also depend on the window.
        QVERIFY(h.d->outdated_label->isHidden());

        c.edit(h);
        QVERIFY2(!h.d->create_kpoints_button->isEnabled(), c.what);
        QVERIFY2(!h.d->outdated_label->isHidden(), c.what);
        QVERIFY(!h.d->listing_current());
        // Skips the disabled button on purpose. create_kpoints() has to check for itself that the
        // listing is current, before it writes into the valid folder set above.
        h.d->create_kpoints();
        QCOMPARE(h.errors.size(), 1);
        QVERIFY2(h.errors[0].contains("list of high-symmetry points again"),
                 qPrintable(h.errors[0]));
        QVERIFY2(QDir(dir.path()).entryList(QDir::Files).isEmpty(), c.what);
        // Ticking a segment of the old listing does not bring writing back.
        h.d->Check_path_button.front()->click();
        QVERIFY2(!h.d->create_kpoints_button->isEnabled(), c.what);
        // Back to the full set of ticks, so the dialog goes into the next listing with the ticks
        // it had before.
        h.d->Check_path_button.front()->click();

        h.list();
        if (!c.lists_again) {
            // Refused: the old listing stays, and writing stays off.
            QCOMPARE(h.errors.size(), 2);
            QVERIFY(!h.d->create_kpoints_button->isEnabled());
            // Putting the listed text back makes the listing stand for the entries again.
            h.type(h.d->lattice_a, "1");
            QVERIFY(h.d->create_kpoints_button->isEnabled());
            QVERIFY(h.d->outdated_label->isHidden());
            continue;
        }
        QCOMPARE(h.errors.size(), 1);
        QVERIFY2(h.d->create_kpoints_button->isEnabled(), c.what);
        QVERIFY(h.d->outdated_label->isHidden());
        // Taken before writing, to be compared with the sum of the counts in the file.
        const QString listed_total = h.total();
        h.d->create_kpoints_button->click();
        QCOMPARE(h.errors.size(), 1);
        // The file holds the new listing: its k-points are those the dialog shows.
        const std::string counts =
            orvalis::read_text_file(dir.path().toStdString() + "/POINTS.json");
        long long sum = 0;
        // Strips the brackets and adds up the numbers: a file with "[4, 3]" would give 7.
        for (const QString& n : QString::fromStdString(counts).remove('[').remove(']').split(','))
            sum += n.trimmed().toLongLong();
        QCOMPARE(QString::number(sum), listed_total);
        const std::string kpoints = orvalis::read_text_file(dir.path().toStdString() + "/KPOINTS");
        QVERIFY2(QString::fromStdString(kpoints)
                     .section('\n', 0, 0)
                     .contains(h.d->initial_crystal->get()),
                 kpoints.c_str());
    }
    // "c from 5 to 2" writes other counts than the BCT2 listing of c = 5 did.
    Harness h;
    h.d->initial_crystal->set("Tetragonal, body-centered, tI");
    h.type(h.d->lattice_c, "5");
    h.list();
    const QString with_c_5 = h.total();
    h.type(h.d->lattice_c, "2");
    h.list();
    // Backs up the first row of the table: if both values of c gave the same total, the sum check
    // there could not tell the old listing from the new one.
    QVERIFY(h.total() != with_c_5);
}

void TestKpointsDialog::writes_the_ticked_segments() {
    Harness h;
    QTemporaryDir dir;
    h.d->initial_crystal->set("Cubic, primitive, cP");
    h.type(h.d->minimum_d, "3");
    h.list();
    // Leaves R --> X and M --> R, the two segments of the expected file.
    for (const char* text : {"Gamma --> X", "X --> M", "M --> Gamma", "Gamma --> R"})
        h.box(text)->click();
    // M --> R with length 0.5 is the shortest and gets the minimum of 3; R --> X gets 0.707 / 0.5
    // * 3 = 4.24, so 4.
    QCOMPARE(h.total(), QString("7"));
    // Cancelled folder choice: nothing written.
    h.folder.clear();
    h.d->create_kpoints_button->click();
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    h.folder = dir.path();
    h.d->create_kpoints_button->click();
    QVERIFY(h.errors.isEmpty());
    const std::string base = dir.path().toStdString();
    QCOMPARE(orvalis::read_text_file(base + "/POINTS.json"), std::string("[4, 3]"));
    // Compares the whole text, so a change in spacing or in the number of digits fails here as
    // well.
    QCOMPARE(orvalis::read_text_file(base + "/KPOINTS"),
             std::string(orvalis::test::cubic_R_X_M_R_kpoints));
    // Writing again writes the same files; the dialog stays as it was.
    h.d->create_kpoints_button->click();
    QCOMPARE(orvalis::read_text_file(base + "/KPOINTS"),
             std::string(orvalis::test::cubic_R_X_M_R_kpoints));
    QVERIFY(h.d->isVisible());

    // A folder that cannot be written: a message naming it, the dialog unchanged.
    h.folder = dir.path() + "/missing";
    h.d->create_kpoints_button->click();
    QCOMPARE(h.errors.size(), 1);
    QVERIFY2(h.errors[0].contains(h.folder), qPrintable(h.errors[0]));
    QCOMPARE(h.total(), QString("7"));
}

void TestKpointsDialog::close_asks_and_window_manager_does_not() {
    {
        Harness h;
        h.list();
        h.box("R --> Gamma")->click();
        h.answer_ok = false;
        h.d->close_kpoints_button->click();
        QCOMPARE(h.questions, 1);
        QCOMPARE(h.asked, QStringList({"Exit?", "Are you sure you want to exit?"}));
        // Deletion by deleteLater() waits for an event loop, which does not run here. Sending the
        // deferred deletes by hand makes a wrongly closed dialog disappear, so the check below
        // means something.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!h.d.isNull());
        QVERIFY(h.d->isVisible());
        QCOMPARE(h.total(), QString("72"));

        h.answer_ok = true;
        h.d->close_kpoints_button->click();
        QCOMPARE(h.questions, 2);
        // Without this the dialog would still exist after being accepted for closing, and the
        // pointer would not be null yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(h.d.isNull());
    }
    {
        // Escape asks the same question; Cancel keeps the listing and its ticks.
        Harness h;
        h.list();
        h.box("R --> Gamma")->click();
        h.answer_ok = false;
        QTest::keyClick(h.d, Qt::Key_Escape);
        QCOMPARE(h.questions, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!h.d.isNull());
        QVERIFY(h.d->isVisible());
        QCOMPARE(h.total(), QString("72"));
        h.answer_ok = true;
        QTest::keyClick(h.d, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(h.d.isNull());
    }
    {
        Harness h;
        // Bypasses the button and the Escape key, the two ways that ask. The dialog must still
        // delete itself.
        h.d->close();  // what the window manager's close button does
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(h.questions, 0);
        QVERIFY(h.d.isNull());
    }
}

void TestKpointsDialog::opened_from_the_main_window() {
    QTemporaryDir configuration;
    // Has to come before MainApplication is built, so that the settings are looked up in the
    // temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configuration.path());
    QMainWindow window;
    auto* m = new MainApplication(&window);
    QStringList errors;
    QTemporaryDir dir;
    m->prompts().show_error = [&](const QString& t) { errors << t; };
    m->prompts().choose_folder = [&] { return dir.path(); };
    QAction* entry = nullptr;
    // Walks the menu bar by visible text. The ampersands that mark keyboard shortcuts are removed
    // first, so moving a shortcut does not break the search.
    for (QAction* menu : window.menuBar()->actions())
        if (menu->text().remove('&') == "KPOINTS")
            for (QAction* a : menu->menu()->actions())
                if (a->text().remove('&') == "Create KPOINTS") entry = a;
    QVERIFY(entry != nullptr);
    entry->trigger();
    KpointsDialog* d = m->kpoints_window();
    QVERIFY(d != nullptr);
    QVERIFY(d->isVisible());
    QCOMPARE(d->windowModality(), Qt::ApplicationModal);
    QCOMPARE(d->parentWidget(), static_cast<QWidget*>(&window));
    // Errors and the folder chooser are the main window's.
    d->lattice_a->entry->clear();
    QTest::keyClicks(d->lattice_a->entry, "x");
    d->create_list_button->click();
    QCOMPARE(errors.size(), 1);
    d->lattice_a->entry->clear();
    QTest::keyClicks(d->lattice_a->entry, "1");
    d->create_list_button->click();
    // Still one: the second listing was accepted and added no message.
    QCOMPARE(errors.size(), 1);
    d->create_kpoints_button->click();
    // The counts behind the total of 89 in the status line below, in the order of the seven
    // segments.
    QCOMPARE(orvalis::read_text_file(dir.path().toStdString() + "/POINTS.json"),
             std::string("[10, 10, 14, 10, 14, 14, 17]"));
    // The title names the window; the status line says where the files went and how many
    // k-points they hold, and the chooser starts there next time.
    QCOMPARE(d->windowTitle(), QString::fromUtf8("Orvalis \u2014 KPOINTS"));
    QCOMPARE(window.findChild<QLabel*>("status_line")->text(),
             "KPOINTS and POINTS.json written to " + QDir::cleanPath(dir.path()) + ": 89 k-points");
    QCOMPARE(m->configuration().start_folder(UserConfiguration::FileKind::kpoints),
             QDir::cleanPath(dir.path()));
    // A second menu call while it is open brings the same dialog forward.
    entry->trigger();
    // The same pointer, so a second call does not build a second dialog and lose the listing of
    // the first.
    QCOMPARE(m->kpoints_window(), d);
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m->kpoints_window());
}

// Silicon in its conventional cubic cell: not the standard primitive cell.
static const char* const si_conventional =
    "Si conventional\n1.0\n5.43 0 0\n0 5.43 0\n0 0 5.43\nSi\n8\nDirect\n"
    "0 0 0\n0 0.5 0.5\n0.5 0 0.5\n0.5 0.5 0\n"
    "0.25 0.25 0.25\n0.25 0.75 0.75\n0.75 0.25 0.75\n0.75 0.75 0.25\n";

// Runs twice, with the offer of POSCAR_standard declined and then accepted. The answer decides
// about that one file; KPOINTS must be the same either way.
void TestKpointsDialog::from_structure_fills_the_entries_and_offers_poscar_standard() {
    QTemporaryDir in;
    const QString poscar = in.path() + "/POSCAR";
    QFile f(poscar);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(si_conventional);
    // Closed before the dialog opens the file, so that buffered text has reached the disk.
    f.close();
    for (bool accept : {false, true}) {
        Harness h;
        h.d->choose_structure_file = [&] { return poscar; };
        h.d->from_structure_button->click();
        QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join('\n')));
        QCOMPARE(h.d->crystal_menu->currentText(), QString("Cubic, face-centered, cF"));
        QCOMPARE(h.d->lattice_a->get_name(), QString("5.43"));
        QCOMPARE(h.d->lattice_gamma->get_name(), QString("90"));
        // b is filled in although it is disabled for this lattice: the fields show the whole cell,
        // and the disabled state just says that b follows from a.
        QCOMPARE(h.d->lattice_b->get_name(), QString("5.43"));
        QVERIFY(h.d->lattice_a->entry->isEnabled());
        QVERIFY(!h.d->lattice_b->entry->isEnabled());
        const QString status = h.d->status_label->text();
        QVERIFY2(status.contains("Fd-3m (227), cF") && status.contains("POSCAR_standard"),
                 qPrintable(status));
        // Listed at once: the path of the face-centred cubic lattice.
        QCOMPARE(h.d->variant_label->text(), QString("Variant: FCC"));
        QVERIFY(h.d->create_kpoints_button->isEnabled());
        // Unticks one segment so that the comparison with the typed listing also covers the ticks.
        h.box("Gamma --> X")->click();

        QTemporaryDir out;
        h.folder = out.path();
        h.answer_ok = accept;
        h.d->create_kpoints_button->click();
        QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join('\n')));
        // value(0) gives an empty string if no question was asked, so the test fails with a
        // message instead of reading past the end of the list.
        QCOMPARE(h.asked.value(0), QString("POSCAR_standard"));
        const std::string base = out.path().toStdString();
        QCOMPARE(QFileInfo::exists(out.path() + "/POSCAR_standard"), accept);
        // KPOINTS is the one of the lattice typed in, with the same tick.
        QTemporaryDir typed;
        orvalis::LatticeEntries entries;
        entries.label = "Cubic, face-centered, cF";
        // Index 0 is a, the one length this lattice needs; the other texts keep their defaults.
        entries.texts[0] = "5.43";
        orvalis::LatticeListing l = orvalis::list_lattice(entries);
        // Repeats the unticked box by the names of its two ends, as the listing has no labels to
        // search for.
        for (std::size_t i = 0; i < l.table.path.size(); ++i)
            l.ticked[i] = !(l.table.path[i][0] == "Gamma" && l.table.path[i][1] == "X");
        orvalis::write_kpoints_files(typed.path().toStdString(), l);
        QCOMPARE(orvalis::read_text_file(base + "/KPOINTS"),
                 orvalis::read_text_file(typed.path().toStdString() + "/KPOINTS"));
        // The face-centred primitive cell has a quarter of the volume of the cubic one, so 8 ions
        // become 2.
        if (accept) QVERIFY(orvalis::read_structure(base + "/POSCAR_standard").ions() == 2);
        // Another lattice typed in: the status line no longer stands for the entries' listing.
        h.d->initial_crystal->set("Cubic, primitive, cP");
        h.list();
        h.asked.clear();
        h.d->create_kpoints_button->click();
        // No question means no offer: the structure read earlier does not fit a listing made for
        // another lattice.
        QVERIFY(h.asked.isEmpty());
    }
}

void TestKpointsDialog::from_structure_refused_changes_nothing() {
    QTemporaryDir in;
    const QString path = in.path() + "/CONTCAR";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x\n1.0\n5 0 0\n0 5 0\n0 0 5\nSi\n2\nDirect\n0 0 0\n0.01 0 0\n");
    f.close();
    Harness h;
    h.list();
    const QString total = h.total();
    h.d->choose_structure_file = [&] { return path; };
    h.d->from_structure_button->click();
    QCOMPARE(h.errors.size(), 1);
    QVERIFY2(h.errors[0].contains(path + ":10: ion 2 (Si) lies"), qPrintable(h.errors[0]));
    QCOMPARE(h.d->crystal_menu->currentText(), QString("Triclinic, primitive, aP"));
    QCOMPARE(h.d->lattice_a->get_name(), QString("1"));
    // The listing made before the attempt is still there, as are the lattice and the lengths.
    QCOMPARE(h.total(), total);
    QVERIFY(h.d->status_label->text().isEmpty());
    // Cancelled: nothing happens.
    h.d->choose_structure_file = [] { return QString(); };
    h.d->from_structure_button->click();
    QCOMPARE(h.errors.size(), 1);
}

void TestKpointsDialog::entries_the_lattice_does_not_have_are_disabled() {
    Harness h;
    struct Case {
        const char* pearson;
        std::array<bool, 6> enabled;  // a, b, c, alpha, beta, gamma
    } cases[] = {
        {"aP", {true, true, true, true, true, true}},
        {"cI", {true, false, false, false, false, false}},
        {"hP", {true, false, true, false, false, false}},
        {"hR", {true, false, false, true, false, false}},
        {"tI", {true, false, true, false, false, false}},
        {"oF", {true, true, true, false, false, false}},
        {"mS", {true, true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        // Looks the label up by the symbol at its end, so the table does not have to repeat the
        // long names.
        for (const QString& label : h.d->crystal_options)
            if (label.endsWith(c.pearson)) h.d->initial_crystal->set(label);
        // Same order as the flags in the table; the loop below pairs them by index.
        EntryItem* items[6] = {h.d->lattice_a,     h.d->lattice_b,    h.d->lattice_c,
                               h.d->lattice_alpha, h.d->lattice_beta, h.d->lattice_gamma};
        for (int i = 0; i < 6; ++i)
            QVERIFY2(items[i]->entry->isEnabled() == c.enabled[static_cast<std::size_t>(i)],
                     c.pearson);
        QVERIFY(h.d->minimum_d->entry->isEnabled());
    }
    // A disabled entry is still read: a word in it refuses the listing as before.
    h.d->initial_crystal->set("Cubic, primitive, cP");
    // Uses update() because keys typed into a disabled field would be ignored.
    h.d->lattice_b->update("x");
    h.list();
    QCOMPARE(h.errors.size(), 1);
}

// A C-centred orthorhombic cell with c < b: typed in, the generator would sort the lengths; from
// the structure they stay in the setting of POSCAR_standard, also when listed again with another
// minimum, until a parameter is typed over.
void TestKpointsDialog::structure_lengths_are_listed_in_their_setting() {
    QTemporaryDir in;
    const QString path = in.path() + "/POSCAR";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Lengths 3, 5 and 4 with a second ion at 0.5 0.5 0, the centring of the ab face. Here c = 4
    // is shorter than b = 5, the order that sorting would change.
    f.write("oS\n1.0\n3 0 0\n0 5 0\n0 0 4\nNa\n2\nDirect\n0 0 0\n0.5 0.5 0\n");
    f.close();
    auto total_of = [](const orvalis::LatticeListing& l) { return QString::number(l.total()); };
    Harness h;
    h.d->choose_structure_file = [&] { return path; };
    h.d->from_structure_button->click();
    QVERIFY2(h.errors.isEmpty(), qPrintable(h.errors.join('\n')));
    QCOMPARE(h.d->crystal_menu->currentText(), QString("Orthorhombic, C-centered, oS"));
    QCOMPARE(h.total(), total_of(orvalis::structure_listing(path.toStdString()).listing));
    h.type(h.d->minimum_d, "12");
    h.list();
    // The last argument is the minimum of 12 typed above; the reference has to use the same one.
    QCOMPARE(h.total(), total_of(orvalis::structure_listing(path.toStdString(), 0.01, 12).listing));
    orvalis::LatticeEntries typed;
    typed.label = "Orthorhombic, C-centered, oS";
    // Order of the texts: a, b, c, alpha, beta, gamma, minimum number of points.
    typed.texts = {"3", "5", "4.0", "90", "90", "90", "12"};
    const QString typed_total = total_of(orvalis::list_lattice(typed));
    // Makes sure the example can tell the two cases apart; with equal totals the checks around it
    // would prove nothing.
    QVERIFY(h.total() != typed_total);
    QVERIFY(h.d->status_label->text().contains("Cmmm (65), oS"));
    // The same number as 4 but another text. Entries are compared as typed, so this already counts
    // as an edit and drops the link to the structure.
    h.type(h.d->lattice_c, "4.0");
    QVERIFY(h.d->status_label->text().isEmpty());
    h.list();
    QCOMPARE(h.total(), typed_total);
    h.type(h.d->lattice_c, "4");
    // Putting the old text back restores the link, even though a typed listing was made in
    // between. The structure is therefore kept and not thrown away at the first edit.
    QVERIFY(h.d->status_label->text().contains("Cmmm (65), oS"));
}

// Supplies main() with the QApplication that widgets need. The include after it is required
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestKpointsDialog)
#include "test_kpoints_dialog.moc"
