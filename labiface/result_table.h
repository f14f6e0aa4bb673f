// RxMemoryData: the result table a test builds up, one row per sample and
// specimen, and the result file "votemp.dbf" written from it.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "labiface/dbf.h"

namespace vo {

// Kind number (1 … 18) to its two-letter code; some codes stand for two numbers.
std::string_view KindCodeTable(int number);
// The first number whose code equals `code` exactly, as two digits; "13" for a code
// the table does not hold.
std::string KindCodeToLbdh(std::string_view code);

struct ResultRow {
    std::string LBDH, XMBH, XH, GGXH, ZDL, QFL, SC, LQ, RQ, GH, SJ;
    std::array<std::string, 6> SHARE;
};

struct ResultColumn {
    const char* name;
    int width;
    std::string ResultRow::*field; // nullptr for SHARE1 … SHARE6
    int share;                     // 1 … 6 for those
};
// The table's columns in their order (the result grid shows them so).
const std::vector<ResultColumn>& ResultColumns();
std::string ColumnValue(const ResultRow& row, const ResultColumn& column);

class RxMemoryData {
public:
    bool Active() const { return active_; }
    // Empties the table and opens it.
    void Open();
    // Inserts or updates the row of one TestResultRecord (396 bytes), stamped with
    // the employee number `gh`. False when the table is closed.
    bool Put(const uint8_t* record, const std::string& gh);
    const std::vector<ResultRow>& Rows() const { return rows_; }
    // Rows ordered by XH as text, ignoring case (10 before 2); ties keep their order.
    std::vector<ResultRow> OrderedByXH() const;
    // Rows ordered by XMBH, then XH, ignoring case.
    std::vector<ResultRow> OrderedByXMBHAndXH() const;

private:
    bool active_ = false;
    std::vector<ResultRow> rows_;
};

// The 12 columns of the result file.
std::vector<DbfFieldDescriptor> ResultFileFields();
// Writes the result file from the table. False, with the reason, when any step fails.
bool WriteResultFile(const RxMemoryData& table, const std::string& path, const std::tm& date, std::string* reason);

} // namespace vo
