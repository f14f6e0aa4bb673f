#include "hidtool/download_file.h"

#include <QFile>
#include <QFileInfo>

DownloadFileResult LoadDownloadFile(const QString& path)
{
    DownloadFileResult r;
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists() || !fi.isFile())
        return r;
    const qint64 size = fi.size();
    if (size < DownloadFile::MinSize || size > DownloadFile::MaxSize) {
        r.status = DownloadFileResult::WrongSize;
        r.message = QStringLiteral("文件大小错误");
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.status = DownloadFileResult::Unreadable;
        r.message = QStringLiteral("文件读取失败：") + f.errorString();
        return r;
    }
    // Read at most one byte past the limit: a file that grew since its size was
    // taken is caught below instead of being cut.
    const QByteArray bytes = f.read(DownloadFile::MaxSize + 1);
    if (bytes.size() < DownloadFile::MinSize || bytes.size() > DownloadFile::MaxSize) {
        r.status = DownloadFileResult::WrongSize;
        r.message = QStringLiteral("文件大小错误");
        return r;
    }
    DownloadFile& d = r.file;
    d.path = path;
    d.bytes = bytes;
    // Each piece is shown as it was read into a buffer filled with 0xFF, the last,
    // empty read included.
    for (qsizetype at = 0;; at += 1024) {
        QByteArray piece(1024, char(0xFF));
        const QByteArray got = bytes.mid(at, 1024);
        std::copy(got.begin(), got.end(), piece.begin());
        d.hexLines.append(QString::fromLatin1(piece.toHex().toUpper()));
        ++d.reads;
        if (got.isEmpty())
            break;
    }
    r.status = DownloadFileResult::Loaded;
    return r;
}
