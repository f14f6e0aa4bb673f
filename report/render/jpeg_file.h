// JPEG files written with libjpeg at its default settings.
#pragma once

#include <QString>

class QImage;

namespace rpt {

// Writes the image as a baseline JPEG (libjpeg defaults, quality 75). False with a
// reason in `error` when the file cannot be written.
bool SaveJpeg(const QImage& image, const QString& path, QString* error);

} // namespace rpt
