// KRTM: the SampleList buffer as the library fills it, the download's state, the
// dialog over the downloaded samples, the curve text and the KRTM_Data rows.
#include <cstring>
#include <QFile>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtEndian>

#include "labiface/VoInterface.h"
#include "main/core/app_error.h"
#include "main/core/state.h"
#include "main/core/startup.h"
#include "main/core/type_databases.h"
#include "main/platforms/krtm.h"
#include "main/platforms/platform_home.h"
#include "main/platforms/platform_routines.h"
#include "main/platforms/upload_tables.h"
#include "main/platforms/ui/ut_platform_group.h"
#include "platform/codec.h"

namespace {

// Follows a sample from raw library bytes to the upload rows. SampleListBytes lays out the
// records, FakeVo hands them over as the library would, and KrtmDownload turns them into
// KrtmSampleList entries of the form "xmbh=qddj{#}ggxh{#}wtrq{#}ypsl". The dialog makes a group
// from such an entry, and the save routines write rows for its specimens and drop the entry once
// the group is complete. The list, the login, UploadSet and CurSeries are globals, so tests set
// what they need before each call.
struct Sample {
    QByteArray xmbh, qddj, ggxh, wtrq;
    qint32 ypsl;
};

// Copies at most width bytes and adds no terminator. A shorter text ends at the zeros already in
// the buffer; one that fills its field runs straight into the next. The caller keeps the field
// inside the buffer.
void PutField(QByteArray& buf, int at, const QByteArray& text, int width)
{
    std::memcpy(buf.data() + at, text.constData(), size_t(qMin<int>(text.size(), width)));
}

// A SampleList as the library writes it: count, then the records.
QByteArray SampleListBytes(qint32 count, const std::vector<Sample>& samples)
{
    QByteArray buf(VO_SAMPLE_LIST_SIZE, '\0');
    // The count is written as given, independent of how many records follow, so a test can claim
    // more than there are or a negative number.
    qToLittleEndian(count, buf.data());
    for (size_t i = 0; i < samples.size() && i < VO_SAMPLE_LIST_SLOTS; ++i) {
        const int at = 4 + int(i) * VO_SAMPLE_RECORD_SIZE;
        PutField(buf, at, samples[i].xmbh, 20);
        PutField(buf, at + 20, samples[i].qddj, 20);
        PutField(buf, at + 40, samples[i].ggxh, 30);
        // A longer date is cut here already: "2024-03-01 08:30" has 16 characters, and the field
        // keeps "2024-03-01 08:".
        PutField(buf, at + 70, samples[i].wtrq, 14);
        // The text fields take 20 + 20 + 30 + 14 = 84 bytes, so the number starts at offset 84 of
        // the record.
        qToLittleEndian(samples[i].ypsl, buf.data() + at + 84);
    }
    return buf;
}

class FakeVo : public VoLibrary {
public:
    FakeVo(bool ok, QByteArray list, QByteArray stamp) : ok_(ok), list_(std::move(list)), stamp_(std::move(stamp)) {}
    // On failure the caller's buffer stays untouched, so the code under test cannot count on it
    // being cleared.
    bool LoginReceiveServer(QByteArray& sampleList) override
    {
        if (ok_)
            sampleList = list_;
        return ok_;
    }
    // Answers apart from the login: with a stamp given it succeeds even when ok_ is false. An
    // empty stamp stands for failure.
    bool GetLoginGH(QByteArray& loginStamp) override
    {
        loginStamp = stamp_;
        return !stamp_.isEmpty();
    }

private:
    bool ok_;
    QByteArray list_, stamp_;
};

class KrtmTest : public PlatformHome {
protected:
    void SetUp() override
    {
        PlatformHome::SetUp();
        KrtmSampleList.clear();
        KrtmLoginGH.clear();
        ClearKrtmTexts();
    }
    // The fake library and the globals are reset before the base class clears up, so nothing from
    // one test answers in the next.
    void TearDown() override
    {
        SetVoLibrary(nullptr);
        KrtmSampleList.clear();
        KrtmLoginGH.clear();
        ClearKrtmTexts();
        PlatformHome::TearDown();
    }
};

TEST_F(KrtmTest, SampleListRecordsBecomeEntries)
{
    std::vector<Sample> many;
    for (int i = 0; i < 100; ++i)
        many.push_back({"S" + QByteArray::number(i), "C30", "150", "2024-03-01 08:00", 3});
    struct Case {
        qint32 count;
        // A count above the 100 slots is held to 100 and a negative one gives no entries;
        // otherwise the reader would run past the buffer.
        int entries;
    } cases[] = {{0, 0}, {3, 3}, {100, 100}, {150, 100}, {-2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(KrtmSampleEntries(SampleListBytes(c.count, many)).size(), c.entries) << c.count;

    // Texts that fill their field have no terminator; GBK texts; the date cut at 11.
    const QByteArray full20 = "ABCDEFGHIJKLMNOPQRST";
    // The first xmbh fills all 20 bytes, so the reader has to stop at the field's width. Blanks
    // around a text are dropped, and an empty field still keeps its place between the separators.
    const QStringList e = KrtmSampleEntries(SampleListBytes(
        2, {{full20, plat::EncodeGbk("C30 "), plat::EncodeGbk("150×150×150"), "2024-03-01 08:30", 3},
            {" K-2 ", "", QByteArray(30, 'x'), "20240302", 6}}));
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0], "ABCDEFGHIJKLMNOPQRST=C30{#}150×150×150{#}2024-03-01{#}3");
    EXPECT_EQ(e[1], "K-2={#}" + QString(30, 'x') + "{#}20240302{#}6");
}

TEST_F(KrtmTest, DownloadKeepsLoginAndSamplesOrClearsThem)
{
    QByteArray stamp(VO_LOGIN_STAMP_SIZE, '\0');
    // The login is the text up to the first zero byte, "E1024"; the time at offset 20 must not
    // become part of it.
    std::memcpy(stamp.data(), "E1024", 5);
    std::memcpy(stamp.data() + 20, "2024-03-05 09:30:00", 19);
    SetVoLibrary(std::make_unique<FakeVo>(true, SampleListBytes(1, {{"K-1", "C30", "150", "2024-03-01", 3}}), stamp));
    EXPECT_EQ(KrtmDownload(), 1);
    EXPECT_TRUE(VoLoggedIn);
    EXPECT_EQ(KrtmLoginGH, "E1024");
    EXPECT_TRUE(UploadSet.UploadDbReady);
    EXPECT_EQ(KrtmSampleList, QStringList{"K-1=C30{#}150{#}2024-03-01{#}3"});

    // The second library still offers a valid stamp but refuses the login, so the empty
    // KrtmLoginGH shows that the earlier login was dropped and the new stamp was not taken.
    SetVoLibrary(std::make_unique<FakeVo>(false, QByteArray(), stamp));
    EXPECT_EQ(KrtmDownload(), 0);
    EXPECT_FALSE(VoLoggedIn);
    EXPECT_EQ(KrtmLoginGH, "");
}

TEST_F(KrtmTest, DialogListsTheDownloadAndMakesTheGroup)
{
    OpenType(kConcreteID);
    KrtmSampleList = {"K-1=C40{#}150×150×150{#}2024-03-01{#}3", "K-2=C25{#}100{#}2024-03-02{#}6",
                      "K-3={#}{#}{#}2"};
    NewGroupHost host;
    TFrm_PlatformGroup dlg(MakeKrtmSource(), host);
    dlg.show();
    ASSERT_EQ(dlg.Grid->rowCount(), 3);
    EXPECT_EQ(dlg.Grid->item(1, 2)->text(), "C25");
    // The first row fills the form without a click; GridClick(1) then replaces its values with
    // those of K-2.
    EXPECT_EQ(dlg.Form().series, "K-1");
    EXPECT_EQ(dlg.Form().count, "3");
    dlg.GridClick(1);
    EXPECT_EQ(dlg.Form().count, "6");
    dlg.findChild<QPushButton*>("Btn_ok")->click();
    ASSERT_EQ(Count(TypeDb.ExpsList, "select count(*) from SeriesInfo where SeriesName = 'K-2'"), 1);
    EXPECT_EQ(Value(CurGroupDbPath(), "select pValue from SeriesParam where pName = '强度等级'"), "C25");
    // This is not the sample count, which is 6 for K-2 and is checked under VO_YPSL below.
    EXPECT_EQ(Value(CurGroupDbPath(), "select pValue from SeriesParam where pName = '试件龄期(天)'"), "3");
    const plat::IniFile ini(CurExpParamIniPath());
    EXPECT_EQ(ini.readString("LastSeries", "VO_XMBH"), "K-2");
    EXPECT_EQ(ini.readString("LastSeries", "VO_YPSL"), "6");
    // The group just made is also the current one, so its id is the one stored as the last.
    EXPECT_EQ(ini.readString("LastSeries", "LastSeriesID"), CurSeries.SeriesID);

    prompt_.ClearShown();
    TFrm_PlatformGroup empty(MakeKrtmSource(), host);
    empty.findChild<QLineEdit*>("Et_series")->clear();
    empty.findChild<QPushButton*>("Btn_ok")->click();
    EXPECT_EQ(prompt_.Last()->text, "请选择或输入一项试验编号！");
}

TEST_F(KrtmTest, CurveTextKeepsAtMostAThousandPoints)
{
    MakeRebarGroup("C-1", 1);
    struct Case {
        // From 1000 points on, every k-th is kept, with k = points / 1000 + 1. For 1000 points k
        // is 2 and 500 remain; for 2500 k is 3, and the points 0, 3, ... 2499 make 834.
        int points, written;
    } cases[] = {{0, 0}, {999, 999}, {1000, 500}, {2500, 834}};
    for (const Case& c : cases) {
        const QString id = AddSpecimen(1, {});
        std::vector<Point> pts;
        for (int i = 0; i < c.points; ++i)
            pts.push_back({i * 0.1, 1000.0 + i});
        AddCurve(id, pts);
        const QString text = KrtmCurveText(CurGroupDbPath(), id);
        EXPECT_EQ(text.count(';'), c.written) << c.points;
        if (c.points >= 1000) {
            const int k = c.points / 1000 + 1;
            // A curve point's second value comes first in the text, divided by 1000, then the
            // first value. With k = 2 the second point written is number 2, giving
            // "1.0020,0.2000;".
            EXPECT_TRUE(text.startsWith("1.0000,0.0000;" + QString::asprintf("%.4f,%.4f;", (1000.0 + k) / 1000, k * 0.1)))
                << text.left(60).toStdString();
        }
    }
}

TEST_F(KrtmTest, RowsPerSpecimenAndTheEndFlagAfterTheLast)
{
    UploadSet.SBBH = "YQ-9";
    UploadSet.UploadDbReady = true;
    KrtmLoginGH = "E7";
    MakeRebarGroup("K-5", 3);
    KrtmSampleList = {"K-5=C30{#}16{#}2024-03-01{#}3", "K-6=C30{#}16{#}2024-03-01{#}3"};
    std::vector<QString> ids;
    for (int n = 1; n <= 3; ++n) {
        ids.push_back(AddSpecimen(n, {"最大力=" + QString::number(100 + n), "下屈服力=80", "断后标距=" + QString::number(60 + n)}));
        AddCurve(ids.back(), {{0, 0}, {0.5, 2500}});
    }
    for (int n = 1; n <= 3; ++n) {
        // KrtmSaveSampleResult takes its specimen from CurSeries, so id and index must be set
        // together before the call.
        CurSeries.SampleID = ids[size_t(n - 1)];
        CurSeries.SampleIndex = n;
        KrtmSaveSampleResult();
        // The flag is checked on all rows so far: the third write turns the two earlier rows to
        // "yes" as well, not just its own.
        EXPECT_EQ(KrtmColumn("end_flag"), QStringList(n, n < 3 ? "no" : "yes")) << n;
    }
    EXPECT_EQ(KrtmColumn("ZDL"), (QStringList{"101", "102", "103"}));
    EXPECT_EQ(KrtmColumn("SC"), (QStringList{"61", "62", "63"}));
    EXPECT_EQ(KrtmColumn("GH"), (QStringList{"E7", "E7", "E7"}));
    EXPECT_EQ(KrtmColumn("YQXH").value(0), "YQ-9");
    EXPECT_EQ(KrtmColumn("PointStr").value(0), "0.0000,0.0000;2.5000,0.5000;");
    // The completed group K-5 has left the list, and the entry of the other group stays.
    EXPECT_EQ(KrtmSampleList, QStringList{"K-6=C30{#}16{#}2024-03-01{#}3"});
    // A second write of a specimen edits its row.
    CurSeries.SampleID = ids[0];
    CurSeries.SampleIndex = 1;
    KrtmSaveSampleResult();
    EXPECT_EQ(KrtmColumn("XH").size(), 3);

    // The re-upload of a chosen specimen: the flag at the group's real count only.
    RunSql(UploadQueueDbPath(), "delete from KRTM_Data");
    // The chosen specimen comes with its own record; CurSeries is not moved along in this loop, so
    // the rows have to follow r.
    FSltSeries r;
    r.SeriesName = "K-5";
    r.SeriesID = CurSeries.SeriesID;
    r.sCount = 3;
    for (int n = 1; n <= 3; ++n) {
        r.sampleID = ids[size_t(n - 1)];
        r.sampleNo = QString::number(n);
        KrtmSaveChosenSampleResult(r);
        EXPECT_EQ(KrtmColumn("end_flag"), QStringList(n, n < 3 ? "no" : "yes")) << n;
    }

    // The queue missing at start-up is checked again, and written once it is there.
    RunSql(UploadQueueDbPath(), "delete from KRTM_Data");
    UploadSet.UploadDbReady = false;
    KrtmSaveSampleResult();
    EXPECT_FALSE(KrtmColumn("XH").isEmpty());
    EXPECT_TRUE(UploadSet.UploadDbReady);
    // Away at the export: nothing written, and an error for the operator.
    RunSql(UploadQueueDbPath(), "delete from KRTM_Data");
    const QString queue = UploadQueueDbPath();
    ASSERT_TRUE(QFile::rename(queue, queue + ".away"));
    // Both starting states must end the same way: a flag set earlier does not stand in for the
    // check at the write, and it is false after the failure.
    for (bool checkedAtStart : {true, false}) {
        UploadSet.UploadDbReady = checkedAtStart;
        EXPECT_THROW(KrtmSaveSampleResult(), AppError);
        EXPECT_FALSE(UploadSet.UploadDbReady);
    }
    // The queue is put back before it is read; that it is still empty shows that neither failed
    // attempt left a row.
    ASSERT_TRUE(QFile::rename(queue + ".away", queue));
    EXPECT_TRUE(KrtmColumn("XH").isEmpty());
}

} // namespace
