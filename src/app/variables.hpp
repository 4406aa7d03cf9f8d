#pragma once
// Observable values that the controls of the windows are bound to. Every write announces
// itself through `written`, also when the value does not change, so a write trace (such as
// the one that keeps the two bands-colouring checkboxes exclusive) runs on every write.
#include <QObject>
#include <QString>
#include <optional>

class StringVar : public QObject {
    Q_OBJECT
  public:
    explicit StringVar(QObject* parent = nullptr, QString value = {})
        : QObject(parent), value_(std::move(value)) {}
    const QString& get() const { return value_; }
    void set(const QString& value);

  signals:
    void written(const QString& value);

  private:
    QString value_;
};

// A number setting kept as the text its entry shows: "16" when it was set as a whole number,
// "16.0" when it came with a decimal point, or whatever the user typed.
class DoubleVar : public StringVar {
    Q_OBJECT
  public:
    using StringVar::StringVar;
    void set_number(double value, bool whole);
    // The number in the text, or nullopt when the text is not a number.
    std::optional<double> value() const;
};

class BoolVar : public QObject {
    Q_OBJECT
  public:
    explicit BoolVar(QObject* parent = nullptr, bool value = false)
        : QObject(parent), value_(value) {}
    bool get() const { return value_; }
    void set(bool value);

  signals:
    void written(bool value);

  private:
    bool value_;
};

class IntVar : public QObject {
    Q_OBJECT
  public:
    explicit IntVar(QObject* parent = nullptr, int value = 0) : QObject(parent), value_(value) {}
    int get() const { return value_; }
    void set(int value);

  signals:
    void written(int value);

  private:
    int value_;
};
