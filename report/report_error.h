// The failure of a report operation: a conversion that did not hold, a damaged
// template line, a database that could not be read. It carries the text the
// operator sees, so the window that started the operation can show it as it is.
#pragma once

#include <stdexcept>
#include <QString>

namespace rpt {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace rpt
