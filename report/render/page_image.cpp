// Blank page images.
#include "report/render/page_image.h"

#include <QPainter>

#include "report/render/page_renderer.h"

namespace rpt {

QImage NewPageImage(int width, int height)
{
    QImage img(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    const int dpm = int(kDesignDpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    return img;
}

void preparePageImage(QImage& image, const PageSize& ps, double s)
{
    image = NewPageImage(Scaled(s, ps.width), Scaled(s, ps.height));
    QPainter p(&image);
    p.setPen(QPen(QColor(192, 192, 192), 0));
    const int L = Scaled(s, ps.left), T = Scaled(s, ps.top), e = Scaled(s, 36);
    const int W = image.width(), H = image.height();
    // The right-hand marks stand at the left margin's distance from the right edge and
    // the lower ones at the top margin's distance from the bottom, as the designer
    // always drew them.
    const QPoint marks[4][3] = {{{L - e, T}, {L, T}, {L, T - e}},
                                {{W + e - L, T}, {W - L, T}, {W - L, T - e}},
                                {{L - e, H - T}, {L, H - T}, {L, H + e - T}},
                                {{W + e - L, H - T}, {W - L, H - T}, {W - L, H + e - T}}};
    for (const auto& m : marks)
        p.drawPolyline(m, 3);
}

} // namespace rpt
