// Lines of the controller link into the operator log of the data module (and from
// there into the communication log file while it is on). Nothing is written before
// the data module exists.
#pragma once

#include <QString>

void LinkLog(const QString& text);
