#include <algorithm>

#include "analysis/big_array.hpp"
#include "analysis/energy.hpp"

namespace orvalis {

void Projections::state(std::size_t s, double* out) const {
    const std::size_t r = row();
    if (fixed.empty()) {
        std::copy_n(doubles.data() + s * r, r, out);
        return;
    }
    const std::int16_t* in = fixed.data() + s * r;
    for (std::size_t c = 0; c < r; ++c) out[c] = decode(in[c]);
}

std::vector<double> Projections::values() const {
    if (fixed.empty()) return doubles;
    std::vector<double> out(fixed.size());
    for (std::size_t i = 0; i < fixed.size(); ++i) out[i] = decode(fixed[i]);
    return out;
}

void Projections::to_doubles() {
    if (fixed.empty()) return;
    std::vector<double> d;
    zero_fill(d, fixed.size());
    for (std::size_t i = 0; i < fixed.size(); ++i) d[i] = decode(fixed[i]);
    doubles = std::move(d);
    std::vector<std::int16_t>().swap(fixed);
}

namespace {

template <class T>
std::vector<T> kpoint_rows(const std::vector<T>& in, const Projections& p,
                           const std::vector<std::size_t>& keep) {
    const std::size_t r = p.row(), n = keep.size();
    std::vector<T> out(p.n0 * n * r);
    for (std::size_t b = 0; b < p.n0; ++b)
        for (std::size_t k = 0; k < n; ++k)
            std::copy_n(in.begin() + static_cast<std::ptrdiff_t>((b * p.n1 + keep[k]) * r), r,
                        out.begin() + static_cast<std::ptrdiff_t>((b * n + k) * r));
    return out;
}

}  // namespace

Projections Projections::kpoints(const std::vector<std::size_t>& keep) const {
    Projections out;
    out.n0 = n0;
    out.n1 = keep.size();
    out.n2 = n2;
    out.n3 = n3;
    if (fixed.empty())
        out.doubles = kpoint_rows(doubles, *this, keep);
    else
        out.fixed = kpoint_rows(fixed, *this, keep);
    return out;
}

void Projections::append_bands(Projections&& more) {
    if (more.empty()) return;
    if (empty()) {
        *this = std::move(more);
        return;
    }
    if (is_fixed() != more.is_fixed()) {
        to_doubles();
        more.to_doubles();
    }
    if (is_fixed())
        fixed.insert(fixed.end(), more.fixed.begin(), more.fixed.end());
    else
        doubles.insert(doubles.end(), more.doubles.begin(), more.doubles.end());
    n0 += more.n0;
}

}  // namespace orvalis
