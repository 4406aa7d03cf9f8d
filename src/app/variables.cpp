/*
 * Setters store the value before emitting written, so a slot that calls get() already sees the new
 * one.
 */
#include "app/variables.hpp"

#include "common/number_format.hpp"
#include "common/number_parse.hpp"

void StringVar::set(const QString& value) {
    value_ = value;
    emit written(value_);
}

// Goes through StringVar::set, so written carries the formatted text, not the number.
void DoubleVar::set_number(double value, bool whole) {
    set(QString::fromStdString(whole ? orvalis::shortest_entry_text(value)
                                     : orvalis::shortest_repr(value)));
}

std::optional<double> DoubleVar::value() const { return orvalis::parse_real(get().toStdString()); }

void BoolVar::set(bool value) {
    value_ = value;
    emit written(value_);
}

void IntVar::set(int value) {
    value_ = value;
    emit written(value_);
}
