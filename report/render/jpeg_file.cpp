// JPEG writing through libjpeg.
#include "report/render/jpeg_file.h"

#include <csetjmp>
#include <cstdio>
#include <QFile>
#include <QImage>
#include <QSaveFile>

#include <jpeglib.h>

namespace rpt {

namespace {

// pub must stay the first member: libjpeg hands back only a pointer to it, and OnError casts that
// to the whole struct.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info)
{
    auto* e = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, e->message);
    // libjpeg requires that error_exit does not return. The jump lands at the setjmp in SaveJpeg,
    // so the message has to be formatted before it.
    std::longjmp(e->jump, 1);
}

} // namespace

bool SaveJpeg(const QImage& image, const QString& path, QString* error)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) {
        *error = QStringLiteral("没有可保存的图像");
        return false;
    }
    // Compressed in memory first: the file on disk is replaced only by a whole picture.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        *error = QString::fromLocal8Bit(err.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Given a null buffer, libjpeg allocates the output itself with malloc, hence the plain free
    // later.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline. Rows are fetched one by one because QImage pads
    // them to 4 bytes: 5 pixels fill 15 bytes of a 16-byte row.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);

    QSaveFile out(path);
    // A failed open or a short write skips commit, so a file already at path stays.
    const bool ok = out.open(QIODevice::WriteOnly) &&
                    out.write(reinterpret_cast<const char*>(buffer), qint64(size)) == qint64(size) && out.commit();
    std::free(buffer);
    if (!ok)
        *error = out.errorString();
    return ok;
}

} // namespace rpt
