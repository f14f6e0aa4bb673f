/*
 * Catches what an event handler throws, reports it and lets the event loop go on.
 */
#include "main/app/guarded_application.h"

#include <exception>
#include <new>

#include "main/core/app_error.h"
#include "main/core/prompt.h"

// QApplication keeps a reference to `argc`, so it and `argv` must outlive this object.
GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError& e) {
        Report(e.text());
    } catch (const std::bad_alloc&) {
        // This handler must precede the one for std::exception, its base class, or it would never
        // be reached.
        Report(QStringLiteral("内存不足，操作未能完成。"));
    } catch (const std::exception& e) {
        Report(QStringLiteral("程序内部错误：") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Report(QStringLiteral("程序内部错误。"));
    }
    return false;
}

void GuardedApplication::Report(const QString& text)
{
    // Counted before the box is shown, so an error whose box fails still counts.
    ++caught_;
    qCritical("error in an event handler, its work abandoned: %s", qUtf8Printable(text));
    // A box shown from here runs its own loop, whose events pass this guard again.
    try {
        Prompt()->SetTitleStr(QStringLiteral("提  示"), text, 1);
    } catch (...) {
        qCritical("the error could not be shown");
    }
}
