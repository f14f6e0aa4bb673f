/*
 * Binds platform numbers to their exporters: 3 and 6 get one for each test family, while 11 and 15
 * get a single one under TestFamily::None.
 */
#include "main/platforms/exporters_nbjq.h"

namespace {

// An exporter of the dispatcher from one that returns nothing.
Exporter Plain(void (*exporter)(const UploadRequest&))
{
    // The text is empty even when the exporter wrote no row, as NBRFS does without its database;
    // an AppError passes through.
    return [exporter](const UploadRequest& r) {
        exporter(r);
        return QString();
    };
}

} // namespace

void RegisterNbjqExporters()
{
    ExporterRegistry& e = Exporters();
    e.Register(3, TestFamily::Tensile, Plain(UploadS3Tensile));
    e.Register(3, TestFamily::Compression, Plain(UploadS3Compress));
    e.Register(3, TestFamily::Flexure, Plain(UploadS3Flexure));
    e.Register(6, TestFamily::Tensile, Plain(UploadNBRFSTensile));
    e.Register(6, TestFamily::Compression, Plain(UploadNBRFSCompress));
    e.Register(6, TestFamily::Flexure, Plain(UploadNBRFSFlexure));
    e.Register(11, TestFamily::None, Plain(UploadJQ));
    e.Register(15, TestFamily::None, Plain(UploadRWPZ));
}
