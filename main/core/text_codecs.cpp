/*
 * Turns stored texts into records and back, and cleans or filters typed text. The parsers split at
 * a delimiter and read their pieces mainly through Part, so a text cut short yields defaults for
 * what is missing. No state is kept here: results go into the caller's record or argument, and a
 * field that a parser does not reach keeps its earlier content.
 */
#include "main/core/text_codecs.h"

#include "platform/numtext.h"

namespace {
// An index past the end gives an empty string, which the number conversions then turn into their
// default.
QString Part(const QStringList& parts, int i)
{
    return i < parts.size() ? parts.at(i).trimmed() : QString();
}
} // namespace

void ParseModuleParam(const QString& text, FModule& m)
{
    const QStringList parts = plat::SplitStr(text.trimmed(), QString::fromLatin1(ModuleDelim));
    if (parts.isEmpty())
        return;
    // Templates written by hand or cut short still open: what is missing reads as empty.
    m.mParam = Part(parts, 0);
    m.mValue = Part(parts, 1);
    m.sCount = plat::StrToIntDef(Part(parts, 2), 1);
    m.shape = Part(parts, 3);
    m.v1 = static_cast<Single>(plat::StrToFloatDef(Part(parts, 4), 0));
    m.v2 = static_cast<Single>(plat::StrToFloatDef(Part(parts, 5), 0));
    m.v3 = static_cast<Single>(plat::StrToFloatDef(Part(parts, 6), 0));
    if (parts.size() > 7)
        m.reserve = Part(parts, 7);
}

QString ChartParamToStr(const ShapeSetting& s)
{
    const QString d = QString::fromLatin1(ListDelim);
    return plat::IntToStr(s.flag) + d + plat::FloatToStr(static_cast<double>(s.v1)) + d
        + plat::FloatToStr(static_cast<double>(s.v2)) + d + plat::FloatToStr(static_cast<double>(s.v3));
}

void StrToChartParam(const QString& text, ShapeSetting& s)
{
    // Set before the early return, so -1 marks an empty text; a text whose flag part is unreadable
    // gets 0 instead.
    s.flag = -1;
    if (text.isEmpty())
        return;
    const QStringList parts = plat::SplitStr(text, QString::fromLatin1(ListDelim));
    if (parts.isEmpty())
        return;
    s.flag = plat::StrToIntDef(Part(parts, 0), 0);
    s.v1 = static_cast<Single>(plat::StrToFloatDef(Part(parts, 1), 0));
    s.v2 = static_cast<Single>(plat::StrToFloatDef(Part(parts, 2), 0));
    s.v3 = static_cast<Single>(plat::StrToFloatDef(Part(parts, 3), 0));
}

void StrToExpTypeInfo(const QString& text, FExpTypeInfo& info)
{
    if (text.isEmpty())
        return;
    const QStringList parts = plat::SplitStr(text, QString::fromLatin1(ListDelim));
    if (parts.isEmpty())
        return;
    info.ExpName = Part(parts, 0);
    info.ExpType = Part(parts, 1);
    info.Desc = Part(parts, 2);
    // The record's own value is the default, so an entry without this part does not change it.
    info.IsActive = plat::StrToIntDef(Part(parts, 3), info.IsActive);
    // From here on the parts keep their outer blanks, and a missing part clears its field.
    info.Standard = parts.size() > 4 ? parts.at(4) : QString();
    info.DirName = parts.size() > 5 ? parts.at(5) : QString();
    info.DefModule = parts.size() >= 7 ? parts.at(6) : QString();
}

QString StripChar(const QString& text, QChar ch)
{
    QString t = text.trimmed();
    t.remove(ch);
    // The second trim drops blanks that the removal exposed: "5 %" without "%" is "5 ", then "5".
    return t.trimmed();
}

void DeleteChar(QString& text, QChar ch)
{
    // A text of blanks alone stays unchanged, even when `ch` is the blank itself.
    if (text.trimmed().isEmpty())
        return;
    text.remove(ch);
}

void NumericKeyFilter(const QString& editText, QChar& key)
{
    const char16_t k = key.unicode();
    if (k == 8 || k == 13 || (k >= u'0' && k <= u'9'))
        return;
    if (k == u'.' && !editText.trimmed().contains(QLatin1Char('.')))
        return;
    key = QChar(0);
}
