#include "app/help.hpp"

#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QTextOption>

#include "app/window_style.hpp"

Help::Help(QWidget* main_window) : QObject(main_window) {
    screen_help = new QWidget(main_window, Qt::Window);
    screen_help->setAttribute(Qt::WA_DeleteOnClose);
    setParent(screen_help);  // the Help object lives as long as its window
    apply_window_background(screen_help);
    screen_help->setWindowIcon(program_icon());
    screen_help->resize(700, 300);
    auto* grid = new QGridLayout(screen_help);
    // The window keeps its given size; a text area taller than it is cut off at the bottom.
    grid->setSizeConstraint(QLayout::SetNoConstraint);
}

QString Help::welcome_text() {
    return QStringLiteral("Welcome to the Orvalis! \n") + QStringLiteral("\n") +
           QStringLiteral(
               "You can create KPOINT files and plot electronic band structures, density of     "
               "states (DOS), and partial DOS which are computed using VASP. ") +
           QStringLiteral(" \n") + QStringLiteral("\n") +
           QStringLiteral(
               " Please check out the documentaries for more information!  \n \n Thank you for "
               "choosing the Orvalis");
}

QString Help::documentary_text() {
    QFile guide(QStringLiteral(":/docs/USER_GUIDE.md"));
    if (!guide.open(QIODevice::ReadOnly)) return QStringLiteral("The user guide is missing.");
    return QString::fromUtf8(guide.readAll());
}

QString Help::about_text() {
    return QStringLiteral(
               "This is a program to plot electronic band structures, density of states (DOS),  "
               "and partial DOS, computed using the commercial software VASP. \n") +
           QStringLiteral("\n") +
           QStringLiteral("Version v1.0. Suggestions and reports of errors are welcome.\n") +
           QStringLiteral("\n") + QString() + QStringLiteral("\n") +
           QStringLiteral("Thank you for choosing the Orvalis. \n \n");
}

void Help::fill(const QString& content, int lines_high) {
    text = new QTextEdit(screen_help);
    // A fixed-pitch font and a wrap at exactly 80 characters, anywhere in a word, so the runs
    // of spaces in the texts start the next word on a new line as intended.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    text->setFont(mono);
    text->setWordWrapMode(QTextOption::WrapAnywhere);
    text->setLineWrapMode(QTextEdit::FixedColumnWidth);
    text->setLineWrapColumnOrWidth(80);
    const QFontMetrics fm(mono);
    const int frame =
        2 * text->frameWidth() + 2 * static_cast<int>(text->document()->documentMargin());
    text->setFixedSize(fm.horizontalAdvance(QLatin1Char('0')) * 80 + frame + 4,
                       fm.lineSpacing() * lines_high + frame);
    text->setAcceptRichText(false);
    text->setPlainText(content);
    auto* grid = static_cast<QGridLayout*>(screen_help->layout());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(text, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    text->setContentsMargins(0, 0, 0, 0);
    // 10 pixels left and right, 30 above, 10 below.
    grid->setContentsMargins(10, 30, 10, 10);
    screen_help->show();
}

void Help::welcome() {
    screen_help->setWindowTitle(QStringLiteral("Welcome to Orvalis"));
    fill(welcome_text(), 15);
}

void Help::documentary() {
    // The user guide, rendered: headings, lists, tables and code as a reader expects them,
    // in a window large enough to read it, scrolled as needed.
    screen_help->setWindowTitle(QStringLiteral("Orvalis \u2014 User Guide"));
    auto* browser = new QTextBrowser(screen_help);
    browser->setObjectName(QStringLiteral("user_guide"));
    browser->setOpenExternalLinks(true);
    browser->setMarkdown(documentary_text());
    text = browser;
    QSize size(900, 720);
    if (const QScreen* s =
            screen_help->screen() ? screen_help->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 0.9);
    screen_help->resize(size);
    auto* grid = static_cast<QGridLayout*>(screen_help->layout());
    grid->setSizeConstraint(QLayout::SetDefaultConstraint);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->addWidget(browser, 0, 0);
    screen_help->show();
}

void Help::about() {
    screen_help->setWindowTitle(QStringLiteral("About Orvalis"));
    fill(about_text(), 24);
}
