// The example caller's window over a recording stand-in of the machine-control
// library: what each button calls, in which order and with which values, and what
// the window shows of the answers.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "dllcaller/ui/trevin_form.h"
#include "e2e/window_driver.h"
#include "main/core/scripted_prompt.h"

// Runs tests that press the window's buttons by object name and compare the calls logged by a fake
// control library with an exact expected string. The fixture loads the fake first and resets its
// log and answers, then builds the window over the same folder, so both work on one shared state.
// A test sets the fake's answers, clicks, and reads the log, the fields and the scripted message
// boxes. Where a test checks the chart, it stops the polling timer and calls the handler itself,
// so that each poll happens at a known point.
int main(int argc, char** argv)
{
    // Must exist before a test creates a widget, and outlives them all.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

// The stand-in's own exports, reached through the handle the window loaded too (the
// same file gives the same handle, so both see one record of calls).
struct Fake {
    // Null when loading failed; Open() checks it before Get() is used.
    void* h = nullptr;
    explicit Fake(const char* folder)
    {
        h = dlopen((std::string(folder) + "/umc_dll.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    // Drops only this reference: the library stays loaded while another handle holds it.
    ~Fake()
    {
        if (h)
            dlclose(h);
    }
    // F is a plain function type such as void(int). The cast is unchecked, so F must match the
    // export's real signature, and a name the library lacks gives a null pointer that must not be
    // called.
    template <class F>
    F* Get(const char* n) const
    {
        return reinterpret_cast<F*>(dlsym(h, n));
    }
    std::string Calls() const { return Get<const char*()>("fake_calls")(); }
    // Clears the log and puts the answers back: initialisation succeeds with 1, force and yield
    // are 0, the result text is empty. The library keeps these in its own variables, so they would
    // otherwise carry over while it stays loaded.
    void Reset() const
    {
        Get<void()>("fake_reset")();
        Get<void(int)>("fake_set_init")(1);
        Get<void(float)>("fake_set_press")(0);
        Get<void(float)>("fake_set_yield_low")(0);
        Get<void(const char16_t*)>("fake_set_result")(u"");
    }
};

class TrevinWindow : public ::testing::Test {
protected:
    // The reset comes before the window is built, so the log holds only what the window calls.
    void Open(const char* folder)
    {
        fake = std::make_unique<Fake>(folder);
        ASSERT_NE(fake->h, nullptr) << dlerror();
        fake->Reset();
        form = std::make_unique<TForm_Trevin>(QString::fromUtf8(folder));
        form->show();
    }
    // The window goes before the fake's handle, and while the scripted prompt is still in place to
    // answer a message box.
    void TearDown() override
    {
        if (form)
            form->close();
        form.reset();
        fake.reset();
    }
    // click() runs the handler before it returns, so the log can be read right after it.
    void Click(const char* name) { Child<QPushButton>(form.get(), name)->click(); }
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(form.get(), name); }
    QString LabelText() { return Child<QLabel>(form.get(), "Label1")->text(); }

    ScriptedPrompt prompt;
    // Holds the address of `prompt`, so it is declared after it and destroyed before it.
    PromptScope scope{&prompt};
    std::unique_ptr<Fake> fake;
    std::unique_ptr<TForm_Trevin> form;
};

} // namespace

TEST_F(TrevinWindow, InitialiseAndStartCallTheLibraryInOrder)
{
    Open(FAKE_FULL_DIR);
    Click("Button1");
    EXPECT_EQ(LabelText(), QStringLiteral("初始化状态：成功_返回：1"));
    EXPECT_TRUE(form->Timer2().isActive());
    Click("Button4");
    // The log covers both clicks: Button1 gives dll_init and the nine settings up to w_mj, Button4
    // the rest from w_kzky_flag on. The fake prints with %g, six significant digits, so the float
    // 113.1 reads back as 113.1. The timer's readers are not logged and cannot disturb the string.
    EXPECT_EQ(fake->Calls(),
              "dll_init(5);"
              "w_Ctrl_one(1);w_Ctrl_one_Value(1);w_Ctrl_two(2);w_Ctrl_two_Value(10);"
              "w_Ctrl_three(2);w_Ctrl_three_Value(25);w_XQFQJ(50);w_SQFQJ(90);w_mj(113.1);"
              "w_kzky_flag(0);w_set_sd(1);w_state(10);w_XQFL(0);w_SQFL(0);w_XQFQD(0);w_SQFQD(0);");
    EXPECT_TRUE(prompt.Shown().empty()) << prompt.ShownTexts().join('|').toStdString();

    // The settings as an operator changes them: a blank interval is not sent, the
    // others still are; the stage lists send their index.
    fake->Reset();
    Child<QComboBox>(form.get(), "CB_two")->setCurrentIndex(4);
    Edit("Et_two")->setText(QStringLiteral("0.00025"));
    Edit("Et_XQFQJ")->setText(QStringLiteral("  "));
    Edit("Et_mj")->setText(QStringLiteral("78.5"));
    Click("Btn_save");
    // Two spaces count as blank: w_XQFQJ is absent between w_Ctrl_three_Value and w_SQFQJ.
    EXPECT_EQ(fake->Calls(),
              "w_Ctrl_one(1);w_Ctrl_one_Value(1);w_Ctrl_two(4);w_Ctrl_two_Value(0.00025);"
              "w_Ctrl_three(2);w_Ctrl_three_Value(25);w_SQFQJ(90);w_mj(78.5);");

    // The elastic-modulus start sends the two loads in place of the flag.
    fake->Reset();
    Child<QCheckBox>(form.get(), "CheckBox_tm")->setChecked(true);
    Click("Button4");
    EXPECT_EQ(fake->Calls(), "w_h_dh(400);w_l_dh(10);w_set_sd(1);w_state(10);w_XQFL(0);w_SQFL(0);w_XQFQD(0);w_SQFQD(0);");

    // The command buttons.
    fake->Reset();
    for (const char* b : {"Button2", "Button5", "Button6", "Button7"})
        Click(b);
    // One state code for each button: Button2 sends 8, Button5 9, Button6 11 and Button7 40.
    EXPECT_EQ(fake->Calls(), "w_state(8);w_state(9);w_state(11);w_state(40);");
}

TEST_F(TrevinWindow, FailedInitialisationReleasesTheLibrary)
{
    Open(FAKE_FULL_DIR);
    // Set after Open(), whose reset would put the answer back to 1.
    fake->Get<void(int)>("fake_set_init")(0);
    Click("Button1");
    EXPECT_EQ(LabelText(), QStringLiteral("初始化状态：失败_返回：0"));
    EXPECT_FALSE(form->Timer2().isActive());
    EXPECT_EQ(fake->Calls(), "dll_init(5);") << "no settings sent";
    // The release shows indirectly: the next command reports that there is no library to call.
    Click("Button8");
    ASSERT_NE(prompt.Last(), nullptr);
    EXPECT_EQ(prompt.Last()->caption, QStringLiteral("LoadLibrary Error"));
    EXPECT_EQ(prompt.Last()->text, QStringLiteral("功能无效"));
}

TEST_F(TrevinWindow, MissingLibraryExportOrNumberStopsTheHandler)
{
    QTemporaryDir empty;
    // No library at all: loading fails.
    {
        // Built without Open(), which requires a fake library in the folder.
        form = std::make_unique<TForm_Trevin>(empty.path());
        form->show();
        Click("Button1");
        ASSERT_NE(prompt.Last(), nullptr);
        EXPECT_EQ(prompt.Last()->caption, QStringLiteral("LoadLibrary Error"));
        EXPECT_EQ(prompt.Last()->text, QStringLiteral("功能无效"));
        Click("Btn_save");
        EXPECT_EQ(prompt.Last()->caption, QStringLiteral("SavePrevParams Error"));
        form.reset();
    }
    // A library without w_state: the start stops at it.
    Open(FAKE_NOSTATE_DIR);
    Click("Button1");
    // Drops the calls of the initialisation, so the log below is Button4's alone.
    fake->Reset();
    prompt.ClearShown();
    Click("Button4");
    // The handler ends at the missing w_state: the four zeroed yield values that normally follow
    // are not sent, and one message is shown.
    EXPECT_EQ(fake->Calls(), "w_kzky_flag(0);w_set_sd(1);");
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Last()->caption, QStringLiteral("功能无效"));
    EXPECT_EQ(prompt.Last()->text, QStringLiteral("功能无效"));
    form->close();
    form.reset();

    // A value that is no number: a message, and nothing after that call.
    Open(FAKE_FULL_DIR);
    Click("Button1");
    fake->Reset();
    prompt.ClearShown();
    // A comma is not accepted as the decimal sign. The stage's index goes out first, then the
    // conversion fails before w_Ctrl_one_Value is called.
    Edit("Et_one")->setText(QStringLiteral("1,5"));
    Click("Btn_save");
    EXPECT_EQ(fake->Calls(), "w_Ctrl_one(1);");
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_TRUE(prompt.Last()->text.contains(QStringLiteral("1,5"))) << prompt.Last()->text.toStdString();
}

TEST_F(TrevinWindow, ChartGrowsPastTheForceAndSkipsRepeatedValues)
{
    Open(FAKE_FULL_DIR);
    Click("Button1");
    // Button1 started the timer; stopped, it cannot add a poll between the direct calls below.
    form->Timer2().stop();
    // Before the start the chart keeps its design axes and records nothing.
    fake->Get<void(float)>("fake_set_press")(20);
    form->Timer2Timer();
    EXPECT_TRUE(form->Chart().chart.y.empty());
    EXPECT_EQ(form->Chart().chart.xMax, 30);
    EXPECT_EQ(form->Chart().chart.yMax, 100);
    Click("Button4");
    form->Timer2().stop();
    fake->Get<void(float)>("fake_set_press")(50);
    form->Timer2Timer();
    form->Timer2Timer(); // the same force: no second point
    EXPECT_EQ(form->Chart().chart.y.size(), 1u);
    // 50 fits under the initial top of 100, so the axis does not move.
    EXPECT_EQ(form->Chart().chart.yMax, 100);
    fake->Get<void(float)>("fake_set_press")(150);
    form->Timer2Timer();
    EXPECT_EQ(form->Chart().chart.y.size(), 2u);
    EXPECT_EQ(form->Chart().chart.y.back(), 150);
    // 150 passes the old top of 100, and the new top leaves room above it: 180 is 1.2 times the
    // force.
    EXPECT_EQ(form->Chart().chart.yMax, 180);
    EXPECT_EQ(Edit("Et_press")->text(), QStringLiteral("150"));
    EXPECT_EQ(Edit("Et_posi")->text(), QStringLiteral("1.5"));
    // Yield values are shown only when above 0.
    EXPECT_EQ(Edit("Et_XQFL")->text(), QStringLiteral("0"));
    // The force is still 150, so this poll adds no new force value, yet the yield field must
    // follow.
    fake->Get<void(float)>("fake_set_yield_low")(120.5f);
    form->Timer2Timer();
    EXPECT_EQ(Edit("Et_XQFL")->text(), QStringLiteral("120.5"));
}

TEST_F(TrevinWindow, ResultsAreShownOnlyForASuccessfulText)
{
    Open(FAKE_FULL_DIR);
    Click("Button1");
    // Complete values but a result of 失败: the fields must keep what they had, here 0.
    fake->Get<void(const char16_t*)>("fake_set_result")(
        u"{\"FeL\":\"120.5\",\"FeH\":\" 125.0\",\"ReL\":\"383.5\",\"ReH\":\"398.0\",\"Fm\":\"150.2\",\"Rm\":\"478\",\"results\":\"失败\"}");
    Click("Button10");
    EXPECT_EQ(Edit("Et_ZDL")->text(), QStringLiteral("0"));
    // The same values with 成功 between spaces: the result is compared without them, and " 125.0" is
    // shown as 125.0.
    fake->Get<void(const char16_t*)>("fake_set_result")(
        u"{\"FeL\":\"120.5\",\"FeH\":\" 125.0\",\"ReL\":\"383.5\",\"ReH\":\"398.0\",\"Fm\":\"150.2\",\"Rm\":\"478\",\"results\":\" 成功 \"}");
    Click("Button10");
    const std::pair<const char*, const char*> shown[] = {{"Et_XQFL", "120.5"}, {"Et_SQFL", "125.0"}, {"Et_XQFQD", "383.5"},
                                                         {"Et_SQFQD", "398.0"}, {"Et_ZDL", "150.2"}, {"Et_KLQD", "478"}};
    for (const auto& [edit, text] : shown)
        EXPECT_EQ(Edit(edit)->text(), QString::fromUtf8(text)) << edit;
    // Each press of Button10 adds a line: false for the failed text, then true.
    EXPECT_EQ(Child<QPlainTextEdit>(form.get(), "Memo1")->toPlainText(), QStringLiteral("false\ntrue"));
}
