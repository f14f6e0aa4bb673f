// TDbfData: the writer of the result file, a small table file in the manner of a
// dBASE III table (version byte 3, 32-byte field descriptors, fixed records, end
// byte 1A). Each operation opens the file, does its work and closes it again; every
// failure is reported with its reason, so a caller never uploads a file that was
// not written whole.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace vo {

struct DbfFieldDescriptor {
    std::string name; // at most 11 bytes
    char type = 'C';
    int width = 0;
    int decimals = 0;
    int offset = 0; // declared in the file: 1 + the widths of the fields before it
};

class TDbfData {
public:
    // Creates the file (replacing one of that name) with its header and the
    // descriptors (normalised by their type), dated `date`.
    bool CreateTable(const std::string& path, std::vector<DbfFieldDescriptor> fields, const std::tm& date);
    bool OpenTable(const std::string& path);
    // A zeroed record before the end marker; the new record count, 0 on failure.
    int AppendBlank();
    // The value, cut to width - 1 bytes and padded with blanks, into the current
    // record; the current record number, 0 on failure.
    int SetFieldValue(std::string_view name, std::string_view value);
    bool WriteRecordCount();

    const std::string& Error() const { return error_; }
    int RecordCount() const { return recordCount_; }
    int HeaderLength() const { return headerLength_; }
    int RecordLength() const { return recordLength_; }
    const std::vector<DbfFieldDescriptor>& Fields() const { return fields_; }

private:
    bool Fail(const std::string& what);

    std::string path_;
    int recordCount_ = 0;
    int headerLength_ = 0;
    int fieldCount_ = 0;
    int recordLength_ = 0;
    int reserved_ = 0;
    int current_ = 0;
    std::vector<DbfFieldDescriptor> fields_;
    std::string error_;
};

} // namespace vo
