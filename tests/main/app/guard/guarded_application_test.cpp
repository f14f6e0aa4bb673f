// An error thrown in an event handler (a timer, a button's click, a posted call) is
// reported to the operator and the program goes on; without the guard it would end
// the process.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "main/app/guarded_application.h"
#include "main/core/app_error.h"
#include "main/core/prompt.h"
#include "main/core/scripted_prompt.h"

namespace {

// Set in main before the tests run. The delivery functions read it when they are called, so the
// parameter table can be built earlier, while it is still null.
GuardedApplication* g_app = nullptr;

struct GuardCase {
    const char* name;
    std::function<void(std::function<void()>)> deliver; // runs the throwing handler through the loop
    std::function<void()> thrower;
    QString shown;
};

void ByTimer(std::function<void()> f)
{
    QTimer::singleShot(0, g_app, std::move(f));
}

// The click is delivered before mouseClick returns, so the handler throws inside that call. The
// lines after it are reached because the error has been caught by then.
void ByClick(std::function<void()> f)
{
    auto* button = new QPushButton(QStringLiteral("Btn"));
    QObject::connect(button, &QPushButton::clicked, button, [f] { f(); });
    button->show();
    QTest::mouseClick(button, Qt::LeftButton);
    button->deleteLater();
}

void ByPostedCall(std::function<void()> f)
{
    QMetaObject::invokeMethod(g_app, std::move(f), Qt::QueuedConnection);
}

class Guard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Guard, ErrorInAHandlerIsReportedAndTheLoopGoesOn)
{
    const GuardCase& c = GetParam();
    ScriptedPrompt prompt;
    PromptScope scope(&prompt);
    // One application serves every case and its count keeps growing, so the test compares with the
    // count taken here.
    const int before = g_app->CaughtErrors();
    c.deliver(c.thrower);
    bool later = false;
    // This timer is set after the throwing handler was delivered or queued. That it still fires
    // shows that the loop outlived the error.
    QTimer::singleShot(20, g_app, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 3000)) << "the loop stopped";
    EXPECT_EQ(g_app->CaughtErrors(), before + 1);
    EXPECT_EQ(prompt.ShownTexts(), QStringList{c.shown});
}

// The expected texts tell four kinds of error apart: an AppError shows its own text alone, a
// standard exception gets a prefix before its what(), and a value that is no exception gets a
// general text. bad_alloc is a standard exception too, yet has its own message, so it must be
// recognised before the general kind.
INSTANTIATE_TEST_SUITE_P(
    Handlers, Guard,
    ::testing::Values(
        GuardCase{"timer_app_error", ByTimer, [] { throw AppError(QStringLiteral("数据库文件名为空")); },
                  QStringLiteral("数据库文件名为空")},
        GuardCase{"click_std_error", ByClick, [] { throw std::runtime_error("bad cell"); },
                  QStringLiteral("程序内部错误：bad cell")},
        GuardCase{"posted_bad_alloc", ByPostedCall, [] { throw std::bad_alloc(); },
                  QStringLiteral("内存不足，操作未能完成。")},
        GuardCase{"timer_anything", ByTimer, [] { throw 42; }, QStringLiteral("程序内部错误。")}),
    [](const ::testing::TestParamInfo<GuardCase>& i) { return std::string(i.param.name); });

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Built before any test runs and destroyed after the last one, since the timers and posted
    // calls use it as their context object.
    GuardedApplication app(argc, argv);
    g_app = &app;
    return RUN_ALL_TESTS();
}
