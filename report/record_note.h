// Notes of the record below its specimen rows: lines of text from the hand-over (the
// specimens the group rule left out or why the group has no values, the areas
// specimens were worked over where the group's size does not give them),
// printed in a table of its own without borders right below the table that lists the
// specimens, across its width, in as many lines as it needs. What stood below that
// table moves down by the note's height; the page flow carries the note on with what
// follows the last specimen row.
#pragma once

#include <QString>
#include <QStringList>

#include "report/model.h"

namespace rpt {

// The note's lines for a table `width` design pixels wide, each as full as the width
// lets it: broken beside a Chinese character where a line would run past the width,
// never inside a value with its unit ("9604 mm²") or a size, before a closing mark or
// after an opening one; inside such a run only where it alone does not fit a line.
QStringList NoteLines(const QString& note, int width);

// Puts `notes` below table `gid` of the print copies (after filling): a new table of one
// column, a line a row, each note starting a line of its own; the tables below `gid` on
// its page move down. Empty notes are left out; nothing when all are empty or for a
// table the print copies do not hold.
void PutNoteBelow(ReportModel& m, int gid, const QStringList& notes);

} // namespace rpt
