// The guard of the event loop: an exception thrown by a callback is shown and the program goes
// on, its window still working.
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

#include "app/guarded_application.hpp"

class TestGuard : public QObject {
    Q_OBJECT
  private slots:
    void callbackExceptionIsShownAndTheWindowGoesOn() {
        QStringList shown;
        GuardedApplication::report() = [&](const QString& text) { shown << text; };
        QPushButton button(QStringLiteral("Plot"));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, &button, [&] {
            if (++clicks == 1)
                throw std::runtime_error("a figure of 40000 x 500 pixels cannot be drawn");
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains("40000 x 500 pixels"), qPrintable(shown[0]));
        // The same window answers the next click.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(shown.size(), 1);
    }
};

int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    TestGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_guard.moc"
