#include "main/core/bar_sizes.h"

#include "main/core/state.h"

void FillDiameterTables()
{
    // Texts exactly as the control-step defaults and the new-group dialogs expect
    // them ("N_8=0.3", "H_8=0.50"): they are shown and stored as they stand.
    static const char* const entries[] = {
        "N_3=0.04",  "N_4=0.08",  "N_5=0.12",  "N_6=0.17",  "N_8=0.3",   "N_10=0.47",
        "N_12=0.68", "N_14=0.92", "N_16=1.21", "N_18=1.53", "N_20=1.88", "N_22=2.28",
        "N_25=2.95", "N_28=3.69", "N_32=4.83", "N_36=6.11", "N_40=7.54", "N_50=11.78",
        "H_6=0.28",  "H_8=0.50",  "H_10=0.78", "H_12=1.13", "H_16=2.01", "H_20=3.14",
        "H_22=3.80", "H_25=4.91", "H_28=6.16", "H_32=8.04",
    };
    BarSizeTable.clear();
    for (const char* e : entries)
        BarSizeTable.append(QString::fromLatin1(e));
}
