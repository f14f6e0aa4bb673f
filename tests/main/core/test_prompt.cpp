/*
 * Checks how program code asks the operator something through Prompt(), and what it gets back when
 * nobody can answer. PromptScope makes a service current for one block; ScriptedPrompt plays the
 * operator, handing out answers queued beforehand and recording what was shown. SetTitleStr
 * returns 6 for OK, 7 for Cancel, 2 for a question closed by neither, and -1 for a message or a
 * box refused because another is open. OkCaption and CancelCaption are shared by all boxes, so
 * whoever changes them has to put them back.
 */
#include <stdexcept>
#include <gtest/gtest.h>

#include "main/core/prompt.h"
#include "main/core/scripted_prompt.h"
#include "main/core/state.h"
#include "main/core/unattended_prompt.h"

namespace {

TEST(PromptService, KindsGiveTheirReturnValues)
{
    ScriptedPrompt p;
    PromptScope scope(&p);
    p.AnswerBox(6);
    p.AnswerBox(7);
    p.AnswerBox(2);
    struct {
        int kind;
        int result;
    } cases[] = {{1, -1}, {2, 6}, {2, 7}, {2, 2}, {1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(Prompt()->SetTitleStr("提  示", "text", c.kind), c.result);
    // All five boxes are recorded, but only the three questions of kind 2 drew from the queue, in
    // the order 6, 7, 2.
    EXPECT_EQ(p.Shown().size(), 5u);
    EXPECT_EQ(p.PendingAnswers(), 0);
}

TEST(PromptService, RecordsTrimmedTextsAndTheButtonCaptionsOfTheMoment)
{
    ScriptedPrompt p;
    PromptScope scope(&p);
    // Only the ends are trimmed; the two spaces inside "提  示" stay.
    Prompt()->SetTitleStr(" 提  示 ", "  试验中不能新建试验，请先停止试验。 ", 1);
    // Changed after the first box, so its record must still hold the captions it was shown with.
    OkCaption = "覆盖";
    CancelCaption = "另存";
    p.AnswerBox(7);
    Prompt()->SetTitleStr("提  示", "是否覆盖？", 2);
    // Restored before the first ASSERT, which would return from the test on failure and leave the
    // changed captions to later tests.
    OkCaption = "确定";
    CancelCaption = "取消";

    ASSERT_EQ(p.Shown().size(), 2u);
    const PromptRecord& a = p.Shown()[0];
    EXPECT_EQ(a.caption, QStringLiteral("提  示"));
    EXPECT_EQ(a.text, QStringLiteral("试验中不能新建试验，请先停止试验。"));
    EXPECT_EQ(a.kind, 1);
    EXPECT_EQ(a.okCaption, QStringLiteral("确定"));
    const PromptRecord& b = p.Shown()[1];
    EXPECT_EQ(b.okCaption, QStringLiteral("覆盖"));
    EXPECT_EQ(b.cancelCaption, QStringLiteral("另存"));
    EXPECT_EQ(b.answer, 7);
}

TEST(PromptService, ABoxRequestedWhileOneIsOpenReturnsAtOnce)
{
    ScriptedPrompt p;
    PromptScope scope(&p);
    int inner1 = 0, inner2 = 0;
    // The callback runs while the outer question is open, and its return value becomes the answer.
    // Both nested boxes are refused without being recorded, which is why only "outer" appears in
    // the shown texts.
    p.AnswerBox([&] {
        EXPECT_TRUE(Prompt()->BoxOpen());
        inner1 = Prompt()->SetTitleStr("提  示", "timer message", 1);
        inner2 = Prompt()->SetTitleStr("提  示", "timer question", 2);
        return 6;
    });
    EXPECT_EQ(Prompt()->SetTitleStr("提  示", "outer", 2), 6);
    EXPECT_EQ(inner1, -1);
    EXPECT_EQ(inner2, -1); // neither OK nor Cancel, and it took no scripted answer
    EXPECT_EQ(p.ShownTexts(), QStringList({"outer"}));
    EXPECT_FALSE(Prompt()->BoxOpen());

    // The same under a kind-1 message; afterwards boxes show again.
    p.SetWhileOpen([&](const PromptRecord&) { inner1 = Prompt()->SetTitleStr("c", "nested", 1); });
    // inner1 still holds -1 from the first half; without the reset the check below would pass even
    // if the hook had not run.
    inner1 = 0;
    EXPECT_EQ(Prompt()->SetTitleStr("c", "message", 1), -1);
    EXPECT_EQ(inner1, -1);
    // An empty function removes the hook, so the next box opens with nothing nested in it.
    p.SetWhileOpen({});
    EXPECT_EQ(Prompt()->SetTitleStr("c", "later", 1), -1);
    EXPECT_EQ(p.ShownTexts(), QStringList({"outer", "message", "later"}));
}

TEST(PromptService, AFailingBoxDoesNotStayOpen)
{
    ScriptedPrompt p;
    PromptScope scope(&p);
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit a callback that returns an answer.
    p.AnswerBox([]() -> int { throw std::runtime_error("window failed"); });
    EXPECT_THROW(Prompt()->SetTitleStr("c", "q", 2), std::runtime_error);
    // If the open state survived the exception, the next question would count as nested and return
    // -1 instead of 6.
    EXPECT_FALSE(Prompt()->BoxOpen());
    p.AnswerBox(6);
    EXPECT_EQ(Prompt()->SetTitleStr("c", "q", 2), 6);
}

TEST(PromptService, ConfirmHookRunsOnOkOnly)
{
    ScriptedPrompt p;
    PromptScope scope(&p);
    int confirmed = 0;
    p.SetConfirmHook([&] { ++confirmed; });
    Prompt()->SetTitleStr("c", "message", 1); // a message is confirmed with OK
    p.AnswerBox(6);
    Prompt()->SetTitleStr("c", "question", 2);
    p.AnswerBox(7);
    Prompt()->SetTitleStr("c", "question", 2);
    p.AnswerBox(2);
    Prompt()->SetTitleStr("c", "question", 2);
    // The message and the question answered 6 count; the answers 7 and 2 do not.
    EXPECT_EQ(confirmed, 2);
}

TEST(PromptService, InputQueriesAndBoxes)
{
    ScriptedPrompt p;
    PromptScope scope(&p);
    p.AnswerQuery(true, "new name");
    // The text scripted with a refusal must not reach the caller: value keeps "new name" from the
    // query before.
    p.AnswerQuery(false, "ignored");
    p.AnswerInputBox("123456");

    QString value = "old";
    EXPECT_TRUE(Prompt()->InputQuery("重命名", "请输入新名称：", value));
    EXPECT_EQ(value, QStringLiteral("new name"));
    EXPECT_FALSE(Prompt()->InputQuery("重命名", "请输入新名称：", value));
    EXPECT_EQ(value, QStringLiteral("new name"));
    EXPECT_EQ(Prompt()->InputBox("提示", "请输入密码：", ""), QStringLiteral("123456"));

    Prompt()->ShowToast("保存成功");
    Prompt()->PlainMessage("提示", "已经运行一个相同程序");
    // The two queries come first, so the input box is at index 2, the toast at 3 and the plain
    // message at 4.
    ASSERT_EQ(p.Shown().size(), 5u);
    EXPECT_EQ(p.Shown()[2].type, PromptRecord::Input);
    EXPECT_EQ(p.Shown()[2].text, QStringLiteral("请输入密码："));
    EXPECT_EQ(p.Shown()[3].type, PromptRecord::Toast);
    EXPECT_EQ(p.Last()->type, PromptRecord::Plain);
    EXPECT_EQ(p.Last()->caption, QStringLiteral("提示"));
}

TEST(PromptService, UnscriptedQuestionsAreReported)
{
    ScriptedPrompt p;
    PromptScope scope(&p);
    QStringList reported;
    // With a handler set, an unscripted question is reported and then declined instead of ending
    // the process: 7 for a box, false with the value untouched for a query, and the default text
    // for an input box.
    p.SetUnscriptedHandler([&](const QString& what) { reported << what; });

    EXPECT_EQ(Prompt()->SetTitleStr("提  示", "是否删除？", 2), 7);
    QString value = "keep";
    EXPECT_FALSE(Prompt()->InputQuery("c", "p", value));
    EXPECT_EQ(value, QStringLiteral("keep"));
    EXPECT_EQ(Prompt()->InputBox("c", "p", "def"), QStringLiteral("def"));
    Prompt()->SetTitleStr("提  示", "just a message", 1); // messages need no answer
    // Fatal on a mismatch, because the next line indexes the list.
    ASSERT_EQ(reported.size(), 3);
    EXPECT_TRUE(reported[0].contains("是否删除？"));
}

TEST(PromptServiceDeathTest, UnscriptedQuestionAbortsByDefault)
{
    // In this style the statement runs in a freshly started copy of the test program, not in a
    // bare fork of a process that may have threads. The last argument of EXPECT_DEATH is a pattern
    // looked for in the error output of that copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ScriptedPrompt p;
            p.SetTitleStr("提  示", "unexpected question", 2);
        },
        "no scripted answer");
}

TEST(PromptService, ScopesRestoreAndTheFallbackDeclines)
{
    // Even with no service set, Prompt() must return a usable object, since callers use the result
    // without a null check.
    SetPromptService(nullptr);
    PromptService* fallback = Prompt();
    ASSERT_NE(fallback, nullptr);
    {
        ScriptedPrompt p;
        PromptScope scope(&p);
        EXPECT_EQ(Prompt(), &p);
        {
            // Each scope puts back the service it found, so leaving the inner block returns to p
            // and leaving the outer one returns to the fallback.
            ScriptedPrompt q;
            PromptScope inner(&q);
            EXPECT_EQ(Prompt(), &q);
        }
        EXPECT_EQ(Prompt(), &p);
    }
    EXPECT_EQ(Prompt(), fallback);
    EXPECT_EQ(Prompt()->SetTitleStr("c", "nobody answers", 2), 7);
    EXPECT_EQ(Prompt()->InputBox("c", "p", "def"), QStringLiteral("def"));
    QString v = "x";
    EXPECT_FALSE(Prompt()->InputQuery("c", "p", v));
}

// A question about the specimen just ended: asked of whoever sits at the screen
// (with "是" and "否" where asked so, the captions restored after); with nobody there
// (the unattended service, a capture of the record's command) no box and nothing
// told, the answer that keeps the specimen as measured.
TEST(PromptService, QuestionsAboutASpecimenTakeTheKeepingAnswerWithNobodyThere)
{
    ScriptedPrompt p;
    PromptScope scope(&p);
    p.AnswerBox(7);
    // The second argument is the answer used when nobody is there; with an operator present the
    // scripted 7 wins over it. The third argument asks for the captions "是" and "否".
    EXPECT_EQ(AskAboutSpecimen("是否位于集中载荷作用线之内？", 6, false), 7);
    p.AnswerBox(6);
    EXPECT_EQ(AskAboutSpecimen("断裂位置与变截面转折点或埋件端点的距离是否在2mm之内？", 6, true), 6);
    ASSERT_EQ(p.Shown().size(), 2u);
    EXPECT_EQ(p.Shown()[0].okCaption, QStringLiteral("确定"));
    EXPECT_EQ(p.Shown()[1].okCaption, QStringLiteral("是"));
    EXPECT_EQ(p.Shown()[1].cancelCaption, QStringLiteral("否"));
    EXPECT_EQ(OkCaption, QStringLiteral("确定"));
    EXPECT_EQ(CancelCaption, QStringLiteral("取消"));

    QStringList told;
    UnattendedPrompt nobody([&](const QString&, const QString& text) { told << text; }, &p);
    {
        PromptScope unattended(&nobody);
        // The passed answers 6 and 7 come straight back and nothing is told, while the plain
        // question further down is told and declined with 7.
        EXPECT_EQ(AskAboutSpecimen("是否位于集中载荷作用线之内？", 6, false), 6);
        EXPECT_EQ(AskAboutSpecimen("井盖、支座是否出现裂纹？", 7, true), 7);
        // A plain question still counts as declined, and is told.
        EXPECT_EQ(Prompt()->SetTitleStr("提  示", "是否继续？", 2), 7);
    }
    EXPECT_EQ(told, QStringList{"是否继续？"});
    {
        // A capture has the same effect as the unattended service: the passed answer is returned
        // and no text is collected.
        PromptCapture capture;
        EXPECT_EQ(AskAboutSpecimen("是否位于集中载荷作用线之内？", 6, false), 6);
        EXPECT_TRUE(capture.Texts().isEmpty());
    }
    EXPECT_EQ(p.Shown().size(), 2u) << "no box for nobody";
}

} // namespace
