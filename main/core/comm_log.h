// Log files in INI form: the communication log of the day (section [Log], one key per
// line written) and the CRC error log "xovlog.ini".
#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QTime>

// "2024_3_5.ini": year, month and day without leading zeros.
QString CommLogFileName(const QDate& day);
// "9:5:3_7": hour, minute, second and millisecond without leading zeros.
QString CommLogKey(const QTime& time);

// One communication log file. A log gets a line per controller frame, so lines are
// appended to the file instead of rewriting it each time; a key that is already in
// the file (two lines in the same millisecond), or a file whose [Log] section is not
// its last, is written the profile way, replacing the earlier value.
class CommLogFile {
public:
    explicit CommLogFile(QString path);
    const QString& path() const { return path_; }
    bool Write(const QString& key, const QString& value);

private:
    void Scan();

    QString path_;
    bool scanned_ = false;
    bool appendable_ = false;
    bool needHeader_ = true;
    bool needNewline_ = false;
    QSet<QString> keys_; // lower case: keys compare without regard to case
};

// Writes "CRC Error > " + hexText into section [Log] of PathInfo.sRootPath +
// "xovlog.ini" under the short date of `day`; one entry per day, the last one wins.
void LogCrcError(const QString& hexText, const QDate& day = QDate::currentDate());
