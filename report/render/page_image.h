// A blank page image: white, sized to the page at a scale, with the four corner marks
// of the margins.
#pragma once

#include <QImage>

#include "report/model.h"

namespace rpt {

// Screen pictures of pages are made at the design resolution, so point sizes on them
// match the designer's.
QImage NewPageImage(int width, int height);
void preparePageImage(QImage& image, const PageSize& ps, double s);

} // namespace rpt
