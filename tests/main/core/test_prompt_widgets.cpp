#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "main/core/state.h"
#include "main/core/ui/prompt_widgets.h"

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "kal_core_ui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing an application down among the exit-time statics crashes.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Acts on the box once it is open (the modal loop runs the timer).
void WhenOpen(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        act(box);
    });
}

TEST(WidgetPrompt, KeysAndButtonsAnswerTheBox)
{
    App();
    struct {
        const char* name;
        int kind;
        std::function<void(QWidget*)> act;
        int result;
    } cases[] = {
        {"Enter is OK", 2, [](QWidget* b) { QTest::keyClick(b, Qt::Key_Return); }, 6},
        {"Escape is Cancel", 2, [](QWidget* b) { QTest::keyClick(b, Qt::Key_Escape); }, 7},
        {"Cancel button", 2,
         [](QWidget* b) { QTest::mouseClick(b->findChild<QPushButton*>("Btn_cancel"), Qt::LeftButton); }, 7},
        {"OK button", 2,
         [](QWidget* b) { QTest::mouseClick(b->findChild<QPushButton*>("Btn_ok"), Qt::LeftButton); }, 6},
        {"closed otherwise", 2, [](QWidget* b) { b->close(); }, 2},
        {"a message returns -1", 1, [](QWidget* b) { QTest::keyClick(b, Qt::Key_Return); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetPrompt prompt;
        WhenOpen(c.act);
        EXPECT_EQ(prompt.SetTitleStr("提  示", "是否继续？", c.kind), c.result);
    }
}

TEST(WidgetPrompt, BoxShowsTextsAndTheSharedButtonCaptions)
{
    App();
    WidgetPrompt prompt;
    OkCaption = " 覆盖 ";
    CancelCaption = "另存";
    QString ok, cancel, caption, text;
    bool cancelVisible = true;
    int textTop = 0;
    WhenOpen([&](QWidget* b) {
        ok = b->findChild<QPushButton*>("Btn_ok")->text();
        cancel = b->findChild<QPushButton*>("Btn_cancel")->text();
        caption = b->findChild<QLabel*>("LB_Caption")->text();
        text = b->findChild<QLabel*>("LB_Text")->text();
        QTest::keyClick(b, Qt::Key_Escape);
    });
    EXPECT_EQ(prompt.SetTitleStr(" 提  示 ", " 文件已存在 ", 2), 7);
    EXPECT_EQ(ok, QStringLiteral("覆盖"));
    EXPECT_EQ(cancel, QStringLiteral("另存"));
    EXPECT_EQ(caption, QStringLiteral("提  示"));
    EXPECT_EQ(text, QStringLiteral("文件已存在"));
    OkCaption = "确定";
    CancelCaption = "取消";

    // A message has no Cancel; texts of 50 characters sit lower than longer ones.
    for (int len : {50, 51}) {
        WhenOpen([&](QWidget* b) {
            cancelVisible = b->findChild<QPushButton*>("Btn_cancel")->isVisible();
            textTop = b->findChild<QLabel*>("LB_Text")->y();
            QTest::keyClick(b, Qt::Key_Return);
        });
        prompt.SetTitleStr("提  示", QString(len, QChar(u'字')), 1);
        EXPECT_FALSE(cancelVisible);
        EXPECT_EQ(textTop, len == 50 ? 60 : 48);
    }
}

// A long message whose lines the program breaks with "\r" (a failed upload with its
// reason, a path and what to do) breaks there and is shown whole, above the button.
TEST(WidgetPrompt, BoxBreaksAtCarriageReturnsAndShowsALongTextWhole)
{
    App();
    WidgetPrompt prompt;
    const QString text = QStringLiteral(
        "上传异常。\r本地数据库sctemp.mdb未连接，试验组26121600001第1个试件的结果未写入上传队列。原因：数据库文件不存在："
        "/tmp/h56a-home/shangchuan/sctemp.mdb\r排除原因后，在工作台的试件列表中选中该试件，按曲线图上的“上传”重新写入。");
    QString shown;
    int needed = 0, height = 0, bottom = 0, buttonTop = 0;
    WhenOpen([&](QWidget* b) {
        auto* label = b->findChild<QLabel*>("LB_Text");
        shown = label->text();
        needed = label->heightForWidth(label->width());
        height = label->height();
        bottom = label->geometry().bottom();
        buttonTop = b->findChild<QPushButton*>("Btn_ok")->y();
        QTest::keyClick(b, Qt::Key_Return);
    });
    prompt.SetTitleStr("提  示", text, 1);
    EXPECT_EQ(shown.count(u'\n'), 2);
    EXPECT_FALSE(shown.contains(u'\r'));
    EXPECT_LE(needed, height) << "the text is cut";
    EXPECT_LT(bottom, buttonTop);
}

TEST(WidgetPrompt, ToastShowsTheLatestText)
{
    App();
    WidgetPrompt prompt;
    prompt.ShowToast("保存成功");
    prompt.ShowToast("上传成功");
    ASSERT_NE(prompt.Toast(), nullptr);
    EXPECT_TRUE(prompt.Toast()->isVisible());
    EXPECT_EQ(prompt.Toast()->text(), QStringLiteral("上传成功"));
    QTest::mouseClick(prompt.Toast(), Qt::LeftButton);
    EXPECT_FALSE(prompt.Toast()->isVisible());
    // The floating hint closed by the program: true only when one was showing.
    EXPECT_FALSE(prompt.CloseToast());
    prompt.ShowToast("导出完毕");
    EXPECT_TRUE(prompt.CloseToast());
    EXPECT_FALSE(prompt.Toast()->isVisible());
}

// The program ends with nobody to answer: the open box closes as answered by neither
// button, and no further box appears.
TEST(WidgetPrompt, EndingClosesTheOpenBoxAndShowsNoMore)
{
    App();
    WidgetPrompt prompt;
    WhenOpen([&prompt](QWidget*) { prompt.SetEnding(true); });
    EXPECT_EQ(prompt.SetTitleStr("提  示", "是否继续？", 2), 2);
    bool modal = false;
    QTimer::singleShot(0, [&modal] { modal = QApplication::activeModalWidget() != nullptr; });
    EXPECT_EQ(prompt.SetTitleStr("提  示", "是否继续？", 2), -1);
    QTest::qWait(20);
    EXPECT_FALSE(modal);
    prompt.SetEnding(false);
    WhenOpen([](QWidget* b) { QTest::keyClick(b, Qt::Key_Return); });
    EXPECT_EQ(prompt.SetTitleStr("提  示", "是否继续？", 2), 6);
}

} // namespace
