// The file the operator chose for download: checked whole before it replaces the
// one loaded, so the size announced and the bytes sent always belong to one file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct DownloadFile {
    static constexpr qint64 MinSize = 1024;
    static constexpr qint64 MaxSize = 262144; // the download buffer

    QString path;
    QByteArray bytes;      // the whole file; its size is the size announced
    QStringList hexLines;  // 1,024-byte pieces as 2,048 hex digits, 0xFF after the end
    int reads = 0;         // pieces read plus the final empty read

    bool loaded() const { return !bytes.isEmpty(); }
    qint64 size() const { return bytes.size(); }
};

struct DownloadFileResult {
    enum Status { Loaded, Missing, WrongSize, Unreadable };
    Status status = Missing;
    DownloadFile file;     // only with Loaded
    QString message;       // what the operator is told ("" for Loaded and Missing)
};

// Reads and checks `path`. A missing file is ignored (Missing, no message); a file of
// fewer than 1,024 or more than 262,144 bytes is refused with "文件大小错误".
DownloadFileResult LoadDownloadFile(const QString& path);
