/*
 * Draws a figure's lines, areas, pictures and texts through one cairo context, with a single pango
 * layout refilled for each text. The constructor fixes the font options and line cap that later
 * calls rely on and works out which part of the page the surface holds. Drawing calls set their
 * own source, and strokes also set width, join and dash, so these do not carry over from one call
 * to the next. Measuring and drawing a text share one layout routine, which keeps the two in
 * agreement. Clips nest as a stack and must be popped as often as they are pushed.
 */
#include "figure/cairo_renderer.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvalis::figure {

CairoRenderer::CairoRenderer(cairo_t* cr, double width, double height, double units_per_point,
                             bool raster)
    : cr_(cr), width_(width), height_(height), upp_(units_per_point), raster_(raster) {
    // What the surface holds of the page, in page units (a strip's surface is shifted up).
    cairo_clip_extents(cr_, &drawn_.x0, &drawn_.y0, &drawn_.x1, &drawn_.y1);
    // Cut to the page, since the surface may reach past it: a clip from y 500 to 700 on a page 600
    // high leaves 500 to 600.
    drawn_ = {std::max(drawn_.x0, 0.0), std::max(drawn_.y0, 0.0), std::min(drawn_.x1, width),
              std::min(drawn_.y1, height)};
    context_ = pango_cairo_create_context(cr_);
    // Unhinted metrics and unrounded glyph positions: a text has the same proportions at
    // every dpi, so a figure looks alike on screen, in a PNG at 300 dpi and in a PDF.
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    // Outlines are hinted slightly on pixels and not at all in vector output, which has no pixel
    // grid to fit.
    cairo_font_options_set_hint_style(fo, raster ? CAIRO_HINT_STYLE_SLIGHT : CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    // The context keeps its own copy, so the options can be freed right after; this must come
    // before any text is laid out.
    pango_cairo_context_set_font_options(context_, fo);
    cairo_font_options_destroy(fo);
    pango_context_set_round_glyph_positions(context_, FALSE);
    layout_ = pango_layout_new(context_);
    // Butt caps end a dash at its exact length; round or square ones would reach into the gaps.
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
}

CairoRenderer::~CairoRenderer() {
    g_object_unref(layout_);
    g_object_unref(context_);
}

// Saves the whole graphics state, not just the clip, so the matching pop_clip also undoes colour,
// width and dash set in between. A nested clip can only narrow the one around it.
void CairoRenderer::push_clip(const Rect& r) {
    cairo_save(cr_);
    cairo_rectangle(cr_, r.x0, r.y0, r.width(), r.height());
    cairo_clip(cr_);
}

void CairoRenderer::pop_clip() { cairo_restore(cr_); }

void CairoRenderer::set_source(const Color& c) {
    if (c.a >= 1)
        cairo_set_source_rgb(cr_, c.r, c.g, c.b);
    else
        cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
}

// A pattern cairo cannot use (a length below zero or not finite, or nothing drawn at all)
// would put the whole context in an error state; such a line is drawn solid instead.
void CairoRenderer::set_dash(std::span<const double> dashes, double offset) {
    double total = 0;
    bool usable = !dashes.empty();
    for (double d : dashes) {
        // Written as a negated test so that NaN, which fails every comparison, also counts as
        // unusable.
        if (!(std::isfinite(d) && d >= 0)) usable = false;
        total += d;
    }
    // The sum catches what the single lengths do not: {0, 0} draws nothing and goes solid, while
    // {4, 0} passes. The other branch also clears a pattern left by an earlier stroke.
    if (usable && total > 0 && std::isfinite(total) && std::isfinite(offset))
        cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), offset);
    else
        cairo_set_dash(cr_, nullptr, 0, 0);
}

// A line of odd pixel width looks sharp on a pixel centre, one of even width on an edge.
double CairoRenderer::snap(double v, double line_width) const {
    long w = std::lround(line_width);
    if (w < 1) w = 1;
    return (w % 2 == 1) ? std::floor(v) + 0.5 : std::round(v);
}

void CairoRenderer::stroke_polyline(std::span<const Point> pts, const StrokeStyle& s) {
    if (pts.size() < 2) return;
    cairo_new_path(cr_);
    // Only a single straight line is snapped, and below only in the coordinate its two ends share
    // exactly. Moving the points of a longer curve would distort it, and a slanted line passes
    // unchanged.
    if (s.snap && raster_ && pts.size() == 2) {
        Point a = pts[0], b = pts[1];
        if (a.y == b.y) a.y = b.y = snap(a.y, s.width);
        if (a.x == b.x) a.x = b.x = snap(a.x, s.width);
        cairo_move_to(cr_, a.x, a.y);
        cairo_line_to(cr_, b.x, b.y);
    } else {
        cairo_move_to(cr_, pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr_, pts[i].x, pts[i].y);
    }
    set_source(s.color);
    cairo_set_line_width(cr_, s.width);
    cairo_set_line_join(cr_, s.round_join ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    set_dash(s.dashes, s.dash_offset);
    cairo_stroke(cr_);
}

// Needs an end for each start, and either one colour for all segments or one per segment.
void CairoRenderer::stroke_segments(std::span<const Point> starts, std::span<const Point> ends,
                                    std::span<const Color> colors, double width,
                                    std::span<const double> dashes) {
    if (starts.empty() || colors.empty()) return;
    cairo_set_line_width(cr_, width);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    auto length = [&](std::size_t k) {
        return std::hypot(ends[k].x - starts[k].x, ends[k].y - starts[k].y);
    };
    // Runs of joined segments of one colour go out as one path. Along a chain of joined
    // segments the dash pattern runs on, whatever their colours.
    double along = 0;  // length of the chain before segment i
    std::size_t i = 0;
    while (i < starts.size()) {
        // Joined means exactly equal points; after a gap the dash pattern starts afresh.
        if (i > 0 && !(starts[i] == ends[i - 1])) along = 0;
        const Color& c = colors.size() == 1 ? colors[0] : colors[i];
        cairo_new_path(cr_);
        cairo_move_to(cr_, starts[i].x, starts[i].y);
        cairo_line_to(cr_, ends[i].x, ends[i].y);
        double run = length(i);
        std::size_t j = i + 1;
        while (j < starts.size() && starts[j] == ends[j - 1] &&
               (colors.size() == 1 || colors[j] == c)) {
            cairo_line_to(cr_, ends[j].x, ends[j].y);
            run += length(j);
            ++j;
        }
        set_source(c);
        // The run starts as far into the pattern as the chain is already long: with dashes {4, 2}
        // and 5 units drawn before in another colour, it begins 1 unit into the gap.
        set_dash(dashes, along);
        cairo_stroke(cr_);
        along += run;
        i = j;
    }
}

void CairoRenderer::fill_polygon(std::span<const Point> pts, const Color& c) {
    if (pts.size() < 3) return;
    cairo_new_path(cr_);
    cairo_move_to(cr_, pts[0].x, pts[0].y);
    for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr_, pts[i].x, pts[i].y);
    cairo_close_path(cr_);
    set_source(c);
    cairo_fill(cr_);
}

// All polygons go into one path and one fill, so an overlap is painted once and a translucent
// colour does not get denser there. Polygons with fewer than three points have no area and are
// skipped.
void CairoRenderer::fill_polygons(std::span<const std::vector<Point>> polygons, const Color& c) {
    cairo_new_path(cr_);
    bool any = false;
    for (const auto& pts : polygons) {
        if (pts.size() < 3) continue;
        cairo_move_to(cr_, pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr_, pts[i].x, pts[i].y);
        cairo_close_path(cr_);
        any = true;
    }
    if (!any) return;
    set_source(c);
    // Two polygons running the same way round count 2 where they overlap and stay filled; the
    // even-odd rule would leave a hole there.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    // Wide overlapping areas of many edges: on pixels, their edges smoothed on a coarser grid,
    // which looks the same on such areas and fills them several times faster.
    if (raster_) cairo_set_antialias(cr_, CAIRO_ANTIALIAS_FAST);
    cairo_fill(cr_);
    if (raster_) cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
}

void CairoRenderer::fill_coverage(const CoverageMask& m, const Color& c) {
    if (m.empty()) return;
    // The surface wraps the mask's bytes without copying and only reads them, hence the cast.
    // Cairo accepts the stride only if it is aligned as it requires for this format.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(m.alpha.data()), CAIRO_FORMAT_A8, m.width, m.height, m.stride);
    set_source(c);
    cairo_mask_surface(cr_, s, m.x0, m.y0);
    cairo_surface_destroy(s);
}

void CairoRenderer::draw_image(const RasterImage& img, const Affine& to_device) {
    if (img.empty()) return;
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(const_cast<unsigned char*>(img.data.data()),
                                            CAIRO_FORMAT_ARGB32, img.width, img.height, img.stride);
    cairo_save(cr_);
    // Cairo's field order: x' = a*x + c*y + e and y' = b*x + d*y + f. With a = 2, c = 0 and e =
    // 10, pixel column 3 lands at 16.
    cairo_matrix_t m{to_device.a, to_device.b, to_device.c, to_device.d, to_device.e, to_device.f};
    cairo_transform(cr_, &m);
    cairo_set_source_surface(cr_, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr_, 0, 0, img.width, img.height);
    cairo_fill(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(s);
}

// Joins the runs into one string and gives each its style as attributes over its part. Text, font
// and attributes are all replaced, so nothing of the previous text remains in the layout.
void CairoRenderer::lay_out(const std::vector<TextRun>& runs, const FontSpec& f) {
    std::string text;
    PangoAttrList* attrs = pango_attr_list_new();
    for (const auto& r : runs) {
        // Pango counts attribute ranges in bytes of UTF-8, not characters, so the string's size
        // before and after appending gives the range.
        auto start = static_cast<guint>(text.size());
        text += r.text;
        auto end = static_cast<guint>(text.size());
        auto add = [&](PangoAttribute* a) {
            a->start_index = start;
            a->end_index = end;
            pango_attr_list_insert(attrs, a);
        };
        if (r.italic) add(pango_attr_style_new(PANGO_STYLE_ITALIC));
        if (r.scale != 1.0)
            add(pango_attr_size_new_absolute(
                static_cast<int>(std::lround(f.size * r.scale * PANGO_SCALE))));
        // The rise is a fraction of the full font size, not of the run's scaled one: 0.4 at size
        // 10 lifts by 4 units, even for a run at scale 0.7.
        if (r.rise_em != 0.0)
            add(pango_attr_rise_new(
                static_cast<int>(std::lround(r.rise_em * f.size * PANGO_SCALE))));
    }
    PangoFontDescription* fd = pango_font_description_new();
    pango_font_description_set_family(fd, f.family.empty() ? "sans-serif" : f.family.c_str());
    pango_font_description_set_absolute_size(fd, f.size * PANGO_SCALE);
    pango_layout_set_font_description(layout_, fd);
    pango_font_description_free(fd);
    pango_layout_set_text(layout_, text.c_str(), static_cast<int>(text.size()));
    pango_layout_set_attributes(layout_, attrs);
    pango_attr_list_unref(attrs);
}

TextMetrics CairoRenderer::measure_text(const std::vector<TextRun>& runs, const FontSpec& f) {
    lay_out(runs, f);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout_, &ink, &logical);
    double baseline = pango_layout_get_baseline(layout_) / double(PANGO_SCALE);
    TextMetrics m;
    m.width = logical.width / double(PANGO_SCALE);
    // Pango measures downwards from the top of the layout. With the baseline at 12 and a logical
    // box from 0 to 15, the ascent is 12 and the descent 3.
    m.ascent = baseline - logical.y / double(PANGO_SCALE);
    m.descent = (logical.y + logical.height) / double(PANGO_SCALE) - baseline;
    // A text without ink, such as blanks, keeps the default ink values of TextMetrics.
    if (ink.width > 0 && ink.height > 0) {
        m.ink_ascent = baseline - ink.y / double(PANGO_SCALE);
        m.ink_descent = (ink.y + ink.height) / double(PANGO_SCALE) - baseline;
    }
    return m;
}

void CairoRenderer::draw_text(const std::vector<TextRun>& runs, const FontSpec& f, const Color& c,
                              double x, double y, double angle_deg) {
    lay_out(runs, f);
    double baseline = pango_layout_get_baseline(layout_) / double(PANGO_SCALE);
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    // Cairo turns clockwise for positive angles when y runs downwards; the minus makes positive
    // angles turn counterclockwise.
    if (angle_deg != 0) cairo_rotate(cr_, -angle_deg * M_PI / 180.0);
    // Pango draws from the layout's top left corner, so moving up by the baseline puts the start
    // of the baseline on (x, y), which is also the point the text turns about.
    cairo_move_to(cr_, 0, -baseline);
    set_source(c);
    // The pango context must learn of the rotation first, and the layout then be told to drop what
    // it computed before it.
    pango_cairo_update_context(cr_, context_);
    pango_layout_context_changed(layout_);
    pango_cairo_show_layout(cr_, layout_);
    cairo_restore(cr_);
}

double CairoRenderer::loaded_font_size(const FontSpec& f) {
    PangoFontDescription* fd = pango_font_description_new();
    pango_font_description_set_family(fd, f.family.c_str());
    pango_font_description_set_absolute_size(fd, f.size * PANGO_SCALE);
    // Reads the size back from the font actually loaded, not from the request; without a font the
    // result is 0.
    PangoFont* font = pango_context_load_font(context_, fd);
    pango_font_description_free(fd);
    if (!font) return 0;
    PangoFontDescription* got = pango_font_describe_with_absolute_size(font);
    double size = pango_font_description_get_size(got) / double(PANGO_SCALE);
    pango_font_description_free(got);
    g_object_unref(font);
    return size;
}

}  // namespace orvalis::figure
