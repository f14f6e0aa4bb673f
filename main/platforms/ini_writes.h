// The key writes of a platform's item dialog, collected first and checked as a whole:
// a key or value that the file cannot hold as it stands (a line break, which would
// end the entry and let the rest read as further keys; a key the file would read back
// as something else) refuses the save before anything is written.
#pragma once

#include <QString>
#include <vector>

class IniWrites {
public:
    explicit IniWrites(QString path) : path_(std::move(path)) {}

    void Put(const QString& section, const QString& key, const QString& value);
    void PutBool(const QString& section, const QString& key, bool value);
    // The whole section goes (in its place among the writes).
    void Erase(const QString& section);

    // The message for the first write that cannot be stored; empty when all can.
    QString Check() const;
    // Check, then every write in order. False with the message when one was refused or
    // the file could not be replaced.
    bool Run(QString* message) const;

private:
    struct Step {
        QString section, key, value;
        bool erase = false;
    };
    QString path_;
    std::vector<Step> steps_;
};
