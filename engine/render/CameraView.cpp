#include "engine/render/CameraView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine {

namespace {

using Vertex = CameraView::Vertex;

void FillTriangle(PixelTarget target, const CameraView& vp, const Vertex& a, const Vertex& b, const Vertex& c,
                  Color32 color) {
    double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!std::isfinite(area) || std::fabs(area) < 1e-12) return;
    // Bounds in floating point first: the corners may lie far outside the target, and only a
    // clamped value may be converted to int.
    auto clampTo = [](double v, int lo, int hi) {
        return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
    };
    int minX = clampTo(std::floor(std::min({a.x, b.x, c.x})), vp.x0, vp.x1 - 1);
    int maxX = clampTo(std::ceil(std::max({a.x, b.x, c.x})), vp.x0, vp.x1 - 1);
    int minY = clampTo(std::floor(std::min({a.y, b.y, c.y})), vp.y0, vp.y1 - 1);
    int maxY = clampTo(std::ceil(std::max({a.y, b.y, c.y})), vp.y0, vp.y1 - 1);
    const int width = target.width;
    Color32* pixels = target.pixels;
    float* depth = target.depth;
    // The barycentric weights are linear in the pixel's position: each is k + kx * px + ky * py,
    // so a row walks them by adding kx per pixel.
    const double inv = 1.0 / area;
    const double kaX = -(c.y - b.y) * inv, kaY = (c.x - b.x) * inv, ka = (b.x * c.y - b.y * c.x) * inv;
    const double kbX = -(a.y - c.y) * inv, kbY = (a.x - c.x) * inv, kb = (c.x * a.y - c.y * a.x) * inv;
    for (int y = minY; y <= maxY; ++y) {
        const double py = y + 0.5;
        const double rowA = ka + kaY * py, rowB = kb + kbY * py;
        // The columns where every weight can be non-negative, found from the three edges and
        // widened by a pixel; the exact test below decides each pixel.
        double lo = minX, hi = maxX + 1.0;
        auto limit = [&](double k0, double kx) {
            if (kx > 0.0) lo = std::max(lo, -k0 / kx - 0.5 - 1.0);
            else if (kx < 0.0) hi = std::min(hi, -k0 / kx - 0.5 + 1.0);
            else if (k0 < 0.0) hi = lo - 1.0;
        };
        limit(rowA, kaX);
        limit(rowB, kbX);
        limit(1.0 - rowA - rowB, -kaX - kbX);
        if (!(hi >= lo)) continue;
        const int x0 = clampTo(std::floor(lo), minX, maxX + 1), x1 = clampTo(std::ceil(hi), minX - 1, maxX);
        std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x0);
        for (int x = x0; x <= x1; ++x, ++i) {
            const double px = x + 0.5;
            double wa = rowA + kaX * px;
            double wb = rowB + kbX * px;
            double wc = 1.0 - wa - wb;
            if (wa < 0.0 || wb < 0.0 || wc < 0.0) continue;
            double d = wa * a.depth + wb * b.depth + wc * c.depth;
            if (d < 0.0 || d > 1.0) continue;
            if (depth) {
                if (static_cast<float>(d) >= depth[i]) continue;
                depth[i] = static_cast<float>(d);
            }
            pixels[i] = color;
        }
    }
}

}  // namespace

void DrawCameraView(const CameraView& view, PixelTarget target) {
    // A view captured for another size has no place here: its viewport could reach outside.
    if (view.width != target.width || view.height != target.height || !target.pixels) return;
    if (view.x1 <= view.x0 || view.y1 <= view.y0) return;
    for (int y = view.y0; y < view.y1; ++y) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * target.width;
        if (view.clearColor) std::fill(target.pixels + row + view.x0, target.pixels + row + view.x1, view.background);
        if (view.clearDepth && target.depth) std::fill(target.depth + row + view.x0, target.depth + row + view.x1, 1.0f);
    }
    for (const CameraView::Triangle& t : view.triangles) FillTriangle(target, view, t.a, t.b, t.c, t.color);
}

}  // namespace engine
