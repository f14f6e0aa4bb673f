// A file that is written whole under a temporary name beside its target and renamed
// over it at the end, so the target is either the old file or the new one. A program
// killed while writing leaves the hidden temporary file behind; to find it again,
// its name is noted in a small journal of the operation before the file is made and
// taken out when the file is gone, and the next start of the same operation removes
// what the journal still names.
#pragma once

#include <QString>

namespace plat {

// Removes the temporary files `journal` names (only files of the temporary name's
// form, never a link) and empties it, but for the files of other processes that are
// still running (two programs may do one operation at once). The start of an
// operation calls it.
void RemoveLeftoverTemps(const QString& journal);

class TempBeside {
public:
    // A new, empty file ".<target name>.XXXXXX" in the target's folder, noted in
    // `journal` (no note with an empty one). Ok() tells whether it could be made.
    TempBeside(const QString& target, const QString& journal);
    // A file not put in place is removed, and its note with it.
    ~TempBeside();
    TempBeside(const TempBeside&) = delete;
    TempBeside& operator=(const TempBeside&) = delete;

    bool Ok() const { return !path_.isEmpty(); }
    const QString& Path() const { return path_; }
    // Renames the file over the target in one step. False when that failed (the
    // file is then removed as the object ends).
    bool Commit();

private:
    QString target_, journal_, path_;
};

} // namespace plat
