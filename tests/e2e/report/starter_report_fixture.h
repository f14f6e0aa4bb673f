// The fixture of the printed-record checks: a starter type's group run to its end from
// the main window against xovsim, printed by the installation's own report program, and
// the page read back with poppler against what the window's result grids showed.
#pragma once

#include <algorithm>
#include <map>
#include <vector>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include "e2e/query_page_driver.h"
#include "e2e/steel_bench.h"
#include "e2e/window_driver.h"
#include "main/app/ui/ut_main.h"
#include "main/core/exptype.h"
#include "main/core/grids.h"
#include "main/core/report_program.h"
#include "main/core/setup_files.h"
#include "main/core/state.h"
#include "main/core/type_databases.h"
#include "main/core/workbench_model.h"
#include "main/run/test_run.h"
#include "platform/ini.h"



struct ReportCase {
    const char* name;
    int code;
    const char* rate;    // of the three steps, in their mode's unit (kN/s, mm/min): a short run
    int count;           // specimens of the group; 0: the type's standard count
    const char* printed; // the template "打印" prints with
    const char* preview; // the template "预览/打印" prints with, the curve on
    const char* plain = nullptr; // the one it prints with, the curve off (where a case checks it)
};

inline void PrintTo(const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

// A case's name in the test list: its type's code.
inline std::string CaseCode(const ::testing::TestParamInfo<ReportCase>& info)
{
    return "Code" + std::to_string(info.param.code);
}

inline QString Pdftotext(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The installation's report program started by hand as the README shows it:
// KALMORA_HOME=HOME HOME/Bin/xovreport --pdf FILE. Its exit code; its messages in `log`.
inline int PrintByHand(const QString& home, const QString& pdf, QString& log)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KALMORA_HOME", home);
    env.remove("KALMORA_REPORT_PDF");
    p.setProcessEnvironment(env);
    p.start(home + "/Bin/xovreport", {"--pdf", pdf});
    p.waitForFinished(120000);
    log = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Name → value of the data rows of a result grid (name in column 1, value in column 2).
inline std::map<QString, QString> Shown(const GridModel& grid)
{
    std::map<QString, QString> out;
    for (int r = 1; r < grid.rowCount(); ++r) {
        const QString name = grid.cell(1, r).trimmed(), value = grid.cell(2, r).trimmed();
        if (!name.isEmpty() && !value.isEmpty())
            out.emplace(name, value);
    }
    return out;
}

// The group's results among the rows of the group grid (the rows it highlights).
inline const QStringList kRepresentative = {"有效力值(kN)", "有效力值(N)", "有效强度(MPa)"};

class StarterReportE2e : public ::testing::TestWithParam<ReportCase> {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
        bench.installer = QStringLiteral(XOVADMIN_EXE); // with the installation's own report program
        QString error;
        ASSERT_TRUE(bench.Start(SteelBench::Mode::Ordinary, error, QStringLiteral("auto"))) << error.toStdString();
        main = bench.App().MainWindow();
        ASSERT_NE(main, nullptr);
        bench.Run()->SetTimeScale(SteelBench::kScale);
        answers.Start();
        AnswerNewGroups(answers, [this] {
            return std::pair{QStringLiteral("R-%1").arg(GetParam().code), GetParam().count};
        });
    }

    void TypeRate(const char* edit, const QString& text)
    {
        auto* rate = Child<QLineEdit>(main, edit);
        rate->selectAll();
        QTest::keyClicks(rate, text);
    }

    // The group just opened, before its first specimen: what the operator sets on the
    // workbench for a quicker run of a type (its group's holds, its pre-test values).
    virtual void GroupOpened() {}
    // Before the start of specimen `n`: what the operator does between specimens of a
    // type whose piece keeps its load at its end (the piston lowered off it).
    virtual void BeforeSpecimen(int /*n*/) {}
    // What the operator does for specimen `n` before pressing start, where the type asks
    // more than the rates.
    virtual void BeforeStart(int /*n*/) {}
    // What the operator types in after specimen n ended (a value measured by hand).
    virtual void AfterEnd(int /*n*/) {}

    // Every specimen of the group run to its end; what the results grid showed after
    // each is kept. A type that runs its specimens another way overrides it.
    virtual void RunGroup()
    {
        const ReportCase& c = GetParam();
        ASSERT_TRUE(ChooseTestType(main, QString::fromUtf8(c.name)));
        ASSERT_EQ(CurExpType.TypeSign1, c.code);
        Child<QPushButton>(main, "Btn_Exp_add")->click();
        ASSERT_EQ(CurSeries.SeriesName, QStringLiteral("R-%1").arg(c.code));
        GroupOpened();
        if (HasFatalFailure())
            return;
        for (int n = 1; n <= CurSeries.SampleCount; ++n) {
            ASSERT_EQ(Workbench().SelectedSpecimen(), n);
            BeforeSpecimen(n);
            if (HasFatalFailure())
                return;
            for (const char* step : {"Et_one", "Et_two", "Et_three"})
                TypeRate(step, QString::fromUtf8(c.rate));
            if (c.code == 81)
                bench.prompt.AnswerBox(6); // the beam broke within the loading lines
            BeforeStart(n);
            Child<QPushButton>(main, "Btn_start1")->click();
            ASSERT_EQ(RunState, 1) << (bench.prompt.Last() ? bench.prompt.Last()->text.toStdString() : "");
            ASSERT_TRUE(bench.WaitIdle(120000)) << "specimen " << n << " phase " << RunState;
            AfterEnd(n);
            if (HasFatalFailure())
                return;
        }
        ReadWhatTheWindowShows();
    }

    // Each specimen picked in the tree, as the operator looks at its results: what its
    // results grid shows, and what the group grid shows.
    void ReadWhatTheWindowShows()
    {
        auto* tree = Child<QTreeWidget>(main, "TV_test");
        for (int n = 1; n <= CurSeries.SampleCount; ++n) {
            QTreeWidgetItem* node = tree->topLevelItem(0)->child(n - 1);
            tree->scrollToItem(node);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
            ASSERT_EQ(Workbench().SelectedSpecimen(), n);
            shown[n] = Shown(Workbench().lastGrid);
            ASSERT_FALSE(shown[n].empty()) << "specimen " << n << " shows no results";
        }
        group = Shown(Workbench().seriesGrid);
    }

    // The report the installation's own report program prints from a press on `button`
    // (of the workbench or of the query page), unattended into `pdf`.
    QString Print(const char* button, const QString& pdf)
    {
        qputenv("KALMORA_REPORT_PDF", pdf.toUtf8());
        bench.prompt.ClearShown();
        Child<QPushButton>(main, button)->click();
        qunsetenv("KALMORA_REPORT_PDF");
        EXPECT_TRUE(bench.prompt.Shown().empty()) << bench.prompt.ShownTexts().join('|').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(pdf) && RunningReportPrograms() == 0; }, 90000))
            << "no report from " << button;
        return plat::IniFile(bench.Home() + "/Bin/setup.ini").readString("report", "LastModule", QString());
    }

    // The page against the window: each specimen's row (in every table whose heads
    // start with 试件序号; a table repeating its heads on a further page goes on) holds
    // what its results grid showed under each head's name, and every representative
    // value of the group grid stands after its name in the group's part.
    void ExpectPageShowsTheWindow(const QString& pdf, const QStringList& representative = kRepresentative,
                                  int representativeCount = 2)
    {
        const QString text = Pdftotext(pdf);
        SCOPED_TRACE(text.toStdString());
        struct Table {
            QStringList header;
            std::map<int, QStringList> rows;
        };
        std::vector<Table> tables;
        Table* table = nullptr;
        QStringList tokens;
        for (const QString& l : text.split(u'\n')) {
            const QStringList cells = l.split(u' ', Qt::SkipEmptyParts);
            tokens << cells;
            if (!cells.isEmpty() && cells[0] == "试件序号") {
                const auto same = std::find_if(tables.begin(), tables.end(), [&](const Table& t) { return t.header == cells; });
                table = same != tables.end() ? &*same : &tables.emplace_back(Table{cells, {}});
            } else if (table && cells.size() == table->header.size() && cells[0].toInt() >= 1) {
                table->rows.emplace(cells[0].toInt(), cells);
            }
        }
        ASSERT_FALSE(tables.empty());
        for (const auto& [n, results] : shown) {
            int compared = 0;
            for (const Table& t : tables) {
                ASSERT_TRUE(t.rows.count(n)) << "specimen " << n << " in the table of " << t.header.join(' ').toStdString();
                const QStringList& row = t.rows.at(n);
                for (int c = 1; c < t.header.size(); ++c) {
                    const QString name = t.header[c].section(u'(', 0, 0);
                    const auto it = results.find(name);
                    if (it == results.end())
                        continue;
                    ++compared;
                    EXPECT_EQ(row[c], it->second) << name.toStdString() << " of specimen " << n;
                    EXPECT_NE(row[c], "--") << name.toStdString() << " of specimen " << n;
                }
            }
            // Every result the window showed has its column; the group's values that a
            // cylinder keeps with its specimens too stand in the group's part (below).
            for (const auto& [name, value] : results) {
                if (name.startsWith(QStringLiteral("有效")))
                    continue;
                bool there = false;
                for (const Table& t : tables)
                    for (const QString& h : t.header)
                        there = there || h.section(u'(', 0, 0) == name;
                EXPECT_TRUE(there) << name.toStdString() << " = " << value.toStdString() << " of specimen " << n
                                   << " is not on the page";
            }
            EXPECT_GE(compared, 1) << "specimen " << n;
        }
        int shownRepresentative = 0;
        for (const auto& [name, value] : group) {
            if (!representative.contains(name))
                continue;
            ++shownRepresentative;
            const qsizetype at = tokens.indexOf(name);
            ASSERT_GE(at, 0) << name.toStdString() << " is not on the page";
            ASSERT_LT(at + 1, tokens.size());
            EXPECT_EQ(tokens[at + 1], value) << name.toStdString();
        }
        EXPECT_EQ(shownRepresentative, representativeCount) << "the group's representative values";
    }

    // The query page's "预览/打印" on the group's row, the curve printed or not, into
    // `pdf`: the template it chose.
    QString PreviewFromTheQueryPage(const QString& seriesID, bool curve, const QString& pdf)
    {
        plat::IniFile(CurExpParamIniPath()).writeInteger("BaseParam", "PrintCurve", curve ? 1 : 0);
        Child<QPushButton>(main, "Btn_Exp_report")->click();
        if (!ClickQueryGroup(main, seriesID)) {
            ADD_FAILURE() << "the group is not on the query page";
            return QString();
        }
        return Print("Btn_Rep_PreView", pdf);
    }

    // The page against the window for a record whose specimen results stand in one or
    // more lists (each with heads starting with 试件序号): every result the results grid
    // showed for a specimen stands under its name in that specimen's row of one of the
    // lists and is equal, and every row of the group grid but the specimens' own
    // (试件N…) stands after its name in the group's part of the page.
    void ExpectListsAndGroupShowTheWindow(const QString& pdf)
    {
        const QString text = Pdftotext(pdf);
        SCOPED_TRACE(text.toStdString());
        const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // specimen → head name (its unit dropped) → value; the first list naming a head wins
        std::map<int, std::map<QString, QString>> printed;
        int lists = 0;
        QStringList heads;
        for (const QString& line : text.split(u'\n')) {
            const QStringList cells = line.split(u' ', Qt::SkipEmptyParts);
            if (cells.value(0) == QStringLiteral("试件序号")) {
                heads = cells;
                ++lists;
                continue;
            }
            const int n = cells.value(0).toInt();
            if (n < 1 || heads.isEmpty() || cells.size() != heads.size())
                continue;
            for (int c = 1; c < cells.size(); ++c)
                printed[n].try_emplace(heads[c].section(u'(', 0, 0), cells[c]);
        }
        ASSERT_GE(lists, 1) << "no specimen list";
        for (const auto& [n, results] : shown)
            for (const auto& [name, value] : results) {
                const auto it = printed[n].find(name);
                if (it == printed[n].end())
                    ADD_FAILURE() << name.toStdString() << " = " << value.toStdString() << " of specimen " << n
                                  << " is not on the page";
                else
                    EXPECT_EQ(it->second, value) << name.toStdString() << " of specimen " << n;
            }
        static const QRegularExpression specimensOwn(QStringLiteral("^试件\\d+"));
        for (const auto& [name, value] : group) {
            if (specimensOwn.match(name).hasMatch())
                continue;
            const qsizetype at = words.indexOf(name);
            if (at < 0)
                ADD_FAILURE() << name.toStdString() << " = " << value.toStdString() << " is not on the page";
            else
                EXPECT_EQ(words.value(at + 1), value) << name.toStdString();
        }
    }

    // What each printed page is checked for; a family whose page shows more than the
    // group's representative values checks that too.
    virtual void ExpectPage(const QString& pdf) { ExpectPageShowsTheWindow(pdf); }

    // The group run (RunGroup), printed with the workbench's "打印" and with the query
    // page's "预览/打印" on the group's row, the curve asked for: each page the template
    // the case names and checked by ExpectPage.
    void PrintBothWays()
    {
        const ReportCase& c = GetParam();
        RunGroup();
        if (HasFatalFailure())
            return;
        const QString seriesID = CurSeries.SeriesID;

        const QString printed = bench.Home() + "/printed.pdf";
        EXPECT_EQ(Print("Btn_Exp_print", printed), QString::fromUtf8(c.printed));
        ExpectPage(printed);

        const QString preview = bench.Home() + "/preview.pdf";
        EXPECT_EQ(PreviewFromTheQueryPage(seriesID, true, preview), QString::fromUtf8(c.preview));
        ExpectPage(preview);
        bench.Stop();
    }

    SteelBench bench;
    TFrm_main* main = nullptr;
    ModalAnswers answers;
    std::map<int, std::map<QString, QString>> shown; // specimen → results grid
    std::map<QString, QString> group;                // the group grid
};
