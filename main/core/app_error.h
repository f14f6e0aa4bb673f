// An error whose text is shown to the operator as it stands (handlers catch it and
// pass the text to the prompt service).
#pragma once

#include <stdexcept>
#include <QString>

class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};
