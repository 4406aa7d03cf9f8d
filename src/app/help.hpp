#pragma once
// The windows of the Help menu: Welcome and About as small text windows, Documentations as
// the user guide (docs/USER_GUIDE.md, built into the program) shown rendered. Each is an
// independent, non-modal child window of the main window.
#include <QObject>
#include <QTextEdit>
#include <QWidget>

class Help : public QObject {
    Q_OBJECT
  public:
    // `main_window` owns the help window, so it closes with the program. 700 x 300 pixels.
    explicit Help(QWidget* main_window);

    void welcome();
    void documentary();
    void about();

    // The three texts, as shown: the user guide is Markdown, rendered in its window.
    static QString welcome_text();
    static QString documentary_text();
    static QString about_text();

    QWidget* screen_help;
    QTextEdit* text = nullptr;

  private:
    void fill(const QString& content, int lines_high);
};
