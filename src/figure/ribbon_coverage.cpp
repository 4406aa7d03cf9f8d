#include "figure/ribbon_coverage.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

namespace orvalis::figure {

namespace {

// Samples across each pixel column.
constexpr int samples = 4;

// A ribbon met by the pixel column now being filled, and the segment of it reached.
struct Track {
    const double *x, *y_a, *y_b;
    std::size_t n, segment;
    double height;  // twice the middle of its last span, to keep the tracks in order
};

// A span of rows, from the top.
struct Span {
    double top, bottom;
};

// Adds `s` to `spans`, kept in order of their tops (they come nearly so).
void insert(std::vector<Span>& spans, Span s) {
    std::size_t k = spans.size();
    spans.push_back(s);
    while (k > 0 && spans[k - 1].top > s.top) {
        spans[k] = spans[k - 1];
        --k;
    }
    spans[k] = s;
}

}  // namespace

CoverageMask ribbon_coverage(std::span<const PixelRibbon> ribbons, int x0, int y0, int width,
                             int height) {
    CoverageMask m;
    if (width <= 0 || height <= 0) return m;
    m.x0 = x0;
    m.y0 = y0;
    m.width = width;
    m.height = height;
    m.stride = (width + 3) / 4 * 4;
    m.alpha.assign(static_cast<std::size_t>(m.stride) * height, 0);

    // The ribbons from left to right, those starting together from the top of the page down:
    // the spans of a sample column then come nearly in order (bands are listed by energy).
    std::vector<std::size_t> order;
    std::vector<double> middle(ribbons.size());
    for (std::size_t i = 0; i < ribbons.size(); ++i) {
        const PixelRibbon& r = ribbons[i];
        const std::size_t n = std::min({r.x.size(), r.y_a.size(), r.y_b.size()});
        if (n < 2 || r.x[n - 1] < x0 || r.x[0] > x0 + width) continue;
        middle[i] = (r.y_a[n / 2] + r.y_b[n / 2]) / 2;
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (ribbons[a].x[0] != ribbons[b].x[0]) return ribbons[a].x[0] < ribbons[b].x[0];
        return middle[a] < middle[b];
    });

    // Changes of coverage from one row to the next, per pixel column: a span adds its part of
    // each row it reaches, in four entries of this table, however many rows it covers.
    const std::size_t w = static_cast<std::size_t>(width);
    std::vector<float> change(w * (static_cast<std::size_t>(height) + 2), 0.0f);
    const double share = 1.0 / samples;
    auto lay = [&](std::size_t column, double top, double bottom) {
        const auto first = static_cast<std::size_t>(top), last = static_cast<std::size_t>(bottom);
        float* at = change.data() + column;
        if (first == last) {
            const auto part = static_cast<float>((bottom - top) * share);
            at[first * w] += part;
            at[(first + 1) * w] -= part;
            return;
        }
        const auto in_first = static_cast<float>((double(first) + 1 - top) * share);
        const auto in_last = static_cast<float>((bottom - double(last)) * share);
        const auto whole = static_cast<float>(share);
        at[first * w] += in_first;
        at[(first + 1) * w] += whole - in_first;
        at[last * w] += in_last - whole;
        at[(last + 1) * w] -= in_last;
    };

    std::vector<Track> tracks;
    std::vector<Span> spans[samples];
    std::size_t next = 0;
    for (int column = 0; column < width; ++column) {
        double xs[samples];
        for (int s = 0; s < samples; ++s) xs[s] = x0 + column + (s + 0.5) * share;
        while (next < order.size() && ribbons[order[next]].x[0] <= xs[samples - 1]) {
            const PixelRibbon& r = ribbons[order[next++]];
            const std::size_t n = std::min({r.x.size(), r.y_a.size(), r.y_b.size()});
            tracks.push_back(
                Track{r.x.data(), r.y_a.data(), r.y_b.data(), n, 0, r.y_a[0] + r.y_b[0]});
        }
        for (auto& list : spans) list.clear();
        bool finished = false;
        for (Track& t : tracks) {
            if (t.x[t.n - 1] < xs[0]) {
                finished = true;
                continue;
            }
            std::size_t j = t.segment;
            for (int s = 0; s < samples; ++s) {
                const double x = xs[s];
                if (x < t.x[0] || x > t.x[t.n - 1]) continue;
                while (j + 2 < t.n && t.x[j + 1] < x) ++j;
                const double run = t.x[j + 1] - t.x[j];
                const double f = run > 0 ? std::clamp((x - t.x[j]) / run, 0.0, 1.0) : 1.0;
                const double a = t.y_a[j] + f * (t.y_a[j + 1] - t.y_a[j]);
                const double b = t.y_b[j] + f * (t.y_b[j + 1] - t.y_b[j]);
                const double top = std::max(std::min(a, b) - y0, 0.0);
                const double bottom = std::min(std::max(a, b) - y0, double(height));
                if (top < bottom) insert(spans[s], Span{top, bottom});
                t.height = a + b;
            }
            t.segment = j;
        }
        // Bands cross each other slowly from column to column: the tracks kept in the order of
        // their heights give the next column's spans nearly in order.
        for (std::size_t k = 1; k < tracks.size(); ++k) {
            const Track t = tracks[k];
            std::size_t i = k;
            for (; i > 0 && tracks[i - 1].height > t.height; --i) tracks[i] = tracks[i - 1];
            tracks[i] = t;
        }
        if (finished) std::erase_if(tracks, [&](const Track& t) { return t.x[t.n - 1] < xs[0]; });
        // Overlapping spans count once.
        for (const auto& list : spans) {
            std::size_t i = 0;
            while (i < list.size()) {
                const double top = list[i].top;
                double bottom = list[i].bottom;
                for (++i; i < list.size() && list[i].top <= bottom; ++i)
                    bottom = std::max(bottom, list[i].bottom);
                lay(static_cast<std::size_t>(column), top, bottom);
            }
        }
    }

    std::vector<float> coverage(w, 0.0f);
    for (int row = 0; row < height; ++row) {
        const float* d = change.data() + static_cast<std::size_t>(row) * w;
        std::uint8_t* out = m.alpha.data() + static_cast<std::size_t>(row) * m.stride;
        for (std::size_t c = 0; c < w; ++c) {
            coverage[c] += d[c];
            const float v = std::clamp(coverage[c], 0.0f, 1.0f);
            out[c] = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
        }
    }
    return m;
}

}  // namespace orvalis::figure
