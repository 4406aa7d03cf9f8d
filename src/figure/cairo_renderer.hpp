#pragma once
// The renderer on a cairo context, with pango for text. Raster outputs are in pixels and put
// axis-parallel hairlines on pixel centres; vector outputs are in points.
#include "figure/renderer.hpp"

// The cairo and pango types by name only, so that users of the renderer need not see their
// headers.
typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace orvalis::figure {

class CairoRenderer final : public Renderer {
  public:
    // `cr` stays owned by the caller and must outlive the renderer.
    CairoRenderer(cairo_t* cr, double width, double height, double units_per_point, bool raster);
    ~CairoRenderer() override;
    CairoRenderer(const CairoRenderer&) = delete;
    CairoRenderer& operator=(const CairoRenderer&) = delete;

    double width() const override { return width_; }
    double height() const override { return height_; }
    double units_per_point() const override { return upp_; }
    bool is_raster() const override { return raster_; }

    Rect drawn_area() const override { return drawn_; }
    void push_clip(const Rect& r) override;
    void pop_clip() override;

    void stroke_polyline(std::span<const Point> pts, const StrokeStyle& s) override;
    void stroke_segments(std::span<const Point> starts, std::span<const Point> ends,
                         std::span<const Color> colors, double width,
                         std::span<const double> dashes) override;
    void fill_polygon(std::span<const Point> pts, const Color& c) override;
    void fill_polygons(std::span<const std::vector<Point>> polygons, const Color& c) override;
    void fill_coverage(const CoverageMask& m, const Color& c) override;
    void draw_image(const RasterImage& img, const Affine& to_device) override;

    TextMetrics measure_text(const std::vector<TextRun>& runs, const FontSpec& f) override;
    void draw_text(const std::vector<TextRun>& runs, const FontSpec& f, const Color& c, double x,
                   double y, double angle_deg) override;

    // The pixel size of the em of `f` as the font machinery loads it (for tests of exact sizes).
    double loaded_font_size(const FontSpec& f);

  private:
    void lay_out(const std::vector<TextRun>& runs, const FontSpec& f);
    void set_source(const Color& c);
    void set_dash(std::span<const double> dashes, double offset);
    double snap(double v, double line_width) const;

    cairo_t* cr_;
    double width_, height_, upp_;
    bool raster_;
    Rect drawn_;  // the surface's extent on the page
    PangoContext* context_ = nullptr;
    PangoLayout* layout_ = nullptr;
};

}  // namespace orvalis::figure
