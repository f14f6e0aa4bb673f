// What the sample query dialog decides, apart from its widgets: the kind list and
// which criteria each kind uses, the query record built from the criteria, the
// rows the grid shows, and the simulated samples of the two debugging buttons.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "labiface/records.h"

namespace vo {

struct SampleCriteria {
    QString employeeNo; // the library's employee number, decoded
    QString dueDate;    // "yyyy-MM-dd"
    QString kindText;   // an entry of KindList()
    QString diameterFrom, diameterTo;
    QString entrustFrom, entrustTo; // "yyyy-MM-dd"
    QString curing;
};

class SampleQueryModel {
public:
    static const QStringList& KindList();
    static QStringList DiameterList(); // 2 … 50
    static QStringList CuringList();
    // Letters 2 and 3 of a kind text: "(HN)混凝土抗压" gives "HN".
    static QString KindCode(const QString& kindText);
    static bool ShowsDiameters(const QString& code);     // GG, GJ, GL
    static bool ShowsDueAndCuring(const QString& code);  // HN, SJ

    static Record<sample_query::kSize> BuildQuery(const SampleCriteria& c);
    // The grid's rows: the list's meaningful records ordered by sample number
    // (ignoring case).
    static std::vector<SampleRow> GridRows(const SampleListBytes& list);
    // Ten simulated samples ("hn10-00001" … with 3 specimens; variant 2
    // "zq10-00001" … with 10), count 10.
    static void FillSimulated(SampleListBytes& list, int variant);
};

} // namespace vo
