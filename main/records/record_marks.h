// What the printed record of a group says of its group's values besides the values:
// which of its specimens the group rule left out, and why a group prints no values.
//
// The marks are the group's own stored rows: the rule writes a specimen it leaves out
// as "*78.95" in the rows "试件n力值" and "试件n强度", which the query page's grid and
// the Excel export show as they are; the record marks the same specimens' values in
// their rows. Why a group has no values is judged as its values are worked
// (StandingOfGroup): a specimen still to be run, or fewer left than its rule needs.
#pragma once

#include <vector>
#include <QString>
#include <QStringList>

struct GroupStanding;

struct RecordMarks {
    // Of the specimens printed, those the group rule left out, in the order asked.
    std::vector<qlonglong> leftOut;
    // The names of the specimen values the marks stand on (its force and strength).
    QStringList values;
    // The line the record prints below its specimens; "" when there is nothing to say.
    QString note;
};

// The marks of group `seriesID` of the current test type for a record printing the
// specimens numbered `printed`. Nothing for a group the index or its database does
// not have. AppError when the database cannot be read.
RecordMarks ReadRecordMarks(const QString& seriesID, const std::vector<qlonglong>& printed);

// "注：标*的试件3按标准规定剔除，不计入组结果。" for the specimens `numbers`; "" for none.
QString LeftOutNote(const std::vector<qlonglong>& numbers);

// Why a group standing as `s` has no values: "注：该组还有试件没有试验完成，没有组结果。"
// or "注：该组剩下2个试件，少于标准规定的3个，没有组结果。"; "" where it would have them.
QString NoValuesNote(const GroupStanding& s);
