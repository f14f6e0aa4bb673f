// tsrtool encode PLAIN TSR | decode TSR PLAIN
// Plain files hold one line per entry: the two-digit list number and the entry, UTF-8.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include "platform/codec.h"
#include "report/report_error.h"
#include "report/template_file.h"

namespace {

int Usage()
{
    std::fputs("usage: tsrtool encode PLAIN TSR | tsrtool decode TSR PLAIN\n", stderr);
    return 2;
}

// Splits on LF and takes one CR off each line, so LF and CRLF files read alike. Empty lines at the
// end are dropped because a final newline makes split() return one more, empty element; empty
// lines in between stay and keep their place in the list.
QStringList Lines(const QString& path)
{
    bool ok = false;
    const QString text = plat::ReadTextFile(path, &ok);
    if (!ok)
        throw rpt::ReportError(QStringLiteral("cannot read ") + path);
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// QSaveFile writes beside the target and replaces it only in commit(), so when opening, writing or
// committing fails the old file is still there. The || chain keeps commit() from running after a
// short write.
void Write(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw rpt::ReportError(QStringLiteral("cannot write ") + path);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return Usage();
    try {
        if (args[1] == QLatin1String("encode")) {
            QByteArray out;
            // An enciphered line is hexadecimal digits, so Latin-1 loses nothing. The whole output
            // is collected before Write, so an entry that raises ReportError leaves the target
            // untouched.
            for (const QString& l : rpt::EncodeLines(Lines(args[2])))
                out += l.toLatin1() + "\r\n";
            Write(args[3], out);
        } else if (args[1] == QLatin1String("decode")) {
            QByteArray out;
            for (const QString& l : rpt::DecodeLines(Lines(args[2]), args[2]))
                out += l.toUtf8() + "\n";
            Write(args[3], out);
        } else {
            return Usage();
        }
    } catch (const rpt::ReportError& e) {
        std::fprintf(stderr, "tsrtool: %s\n", e.text().toUtf8().constData());
        return 1;
    }
    return 0;
}
