// Number checks of edit fields. An edit is a widget, so the checks take its text
// and a way to put the focus back on it; the message goes through the prompt service.
#pragma once

#include <functional>
#include <QString>

// False without a message for an empty text; true for a real number written without
// an exponent; otherwise `focus` runs, "该参数数值必须为数字，请确认！" is shown and
// the result is false.
bool CheckEditNumber(const QString& text, const std::function<void()>& focus = {});
// The same for integers, with "该参数数值必须为整数，请确认！".
bool CheckEditInteger(const QString& text, const std::function<void()>& focus = {});
