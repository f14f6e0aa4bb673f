// umc_dll.so as a caller loads it, over a record this test makes as the main program
// does: where the setters land, what it refuses, the command word's hand-shake, the
// result text and yield values, a main program that was killed, and the start of the
// main program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <limits>
#include <thread>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "dllcaller/record_holder.h"
#include "main/core/remote_record_layout.h"
#include "platform/codec.h"
#include "platform/shm.h"

namespace {

using IntCall = int(int);
using FloatCall = float(float);
using ReadCall = float();

class UmcDll : public ::testing::Test {
protected:
    void SetUp() override
    {
        name = QStringLiteral("umc_test_%1").arg(getpid());
        qputenv(remote::NameVariable, name.toUtf8());
        lib = dlopen(UMC_DLL_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (lib) {
            Int("dll_free")(5);
            dlclose(lib);
        }
        shm.close();
        // What a killed holder left behind.
        shm_unlink(("/" + name).toUtf8().constData());
    }
    // The record as the main program leaves it after its creation.
    void MakeRecord()
    {
        ASSERT_TRUE(shm.create(name, remote::RecordSize)) << shm.errorText().toStdString();
        bytes = static_cast<unsigned char*>(shm.data());
        std::memset(bytes, 0, remote::RecordSize);
        ASSERT_EQ(Int("dll_init")(5), 1);
    }
    template <class F>
    F* Get(const char* n)
    {
        auto* f = reinterpret_cast<F*>(dlsym(lib, n));
        EXPECT_NE(f, nullptr) << n;
        return f;
    }
    IntCall* Int(const char* n) { return Get<IntCall>(n); }
    FloatCall* Float(const char* n) { return Get<FloatCall>(n); }
    float Read(const char* n) { return Get<ReadCall>(n)(); }
    int32_t IntAt(int offset) const
    {
        int32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    }
    float FloatAt(int offset) const
    {
        float v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    }
    void PutFloat(int offset, float v) { std::memcpy(bytes + offset, &v, 4); }
    void PutInt(int offset, int32_t v) { std::memcpy(bytes + offset, &v, 4); }
    void PutText(const QByteArray& t)
    {
        std::memcpy(bytes + remote::ResultText + 1, t.constData(), size_t(t.size()));
        bytes[remote::ResultText] = uchar(t.size());
    }

    QString name;
    void* lib = nullptr;
    plat::SharedMemory shm;
    unsigned char* bytes = nullptr;
};

// Runs `f` with standard error going to a file, and returns what was written.
template <class F>
std::string CaptureStderr(F f)
{
    std::fflush(stderr);
    char path[] = "/tmp/umc_stderr_XXXXXX";
    const int fd = mkstemp(path);
    const int saved = dup(2);
    dup2(fd, 2);
    f();
    std::fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    QFile file(QString::fromLatin1(path));
    file.open(QIODevice::ReadOnly);
    const std::string out = file.readAll().toStdString();
    ::close(fd);
    unlink(path);
    return out;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(UmcDll, SettersLandAtTheRecordsOffsets)
{
    MakeRecord();
    EXPECT_EQ(Int("w_Ctrl_two")(4), 1);
    EXPECT_FLOAT_EQ(Float("w_Ctrl_two_Value")(0.00025f), 0.00025f);
    EXPECT_FLOAT_EQ(Float("w_mj")(78.5f), 78.5f);
    EXPECT_EQ(IntAt(36), 4);
    EXPECT_FLOAT_EQ(FloatAt(48), 0.00025f);
    EXPECT_FLOAT_EQ(FloatAt(56), 78.5f);
    // 78.5f is 0x429D0000, little-endian.
    EXPECT_EQ(bytes[56], 0x00);
    EXPECT_EQ(bytes[58], 0x9D);
    EXPECT_EQ(bytes[59], 0x42);

    Int("w_Ctrl_one")(1);
    Int("w_Ctrl_three")(3);
    Float("w_Ctrl_one_Value")(2);
    Float("w_Ctrl_three_Value")(30);
    EXPECT_EQ(IntAt(32), 1);
    EXPECT_EQ(IntAt(40), 3);
    EXPECT_FLOAT_EQ(FloatAt(44), 2);
    EXPECT_FLOAT_EQ(FloatAt(52), 30);
    // The start's speed is the elastic stage's value.
    Float("w_set_sd")(1.5f);
    EXPECT_FLOAT_EQ(FloatAt(44), 1.5f);

    // Settings without a field keep their value and touch nothing.
    std::vector<unsigned char> before(bytes, bytes + remote::RecordSize);
    for (const char* n : {"w_XQFQJ", "w_SQFQJ", "w_h_dh", "w_l_dh", "w_XQFL", "w_SQFL", "w_XQFQD", "w_SQFQD"})
        EXPECT_FLOAT_EQ(Float(n)(42.5f), 42.5f) << n;
    EXPECT_EQ(Int("w_kzky_flag")(3), 3);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + remote::RecordSize), before);
}

TEST_F(UmcDll, OutOfRangeValuesAreRefusedAndToldOnce)
{
    MakeRecord();
    Int("w_Ctrl_one")(1);
    Float("w_Ctrl_one_Value")(2);
    Float("w_mj")(78.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string told = CaptureStderr([&] {
        for (int mode : {5, -1, 40})
            EXPECT_EQ(Int("w_Ctrl_one")(mode), 0) << mode;
        for (float speed : {-0.5f, nan, inf})
            EXPECT_FLOAT_EQ(Float("w_Ctrl_one_Value")(speed), 2) << speed;
        EXPECT_FLOAT_EQ(Float("w_set_sd")(-1), 2);
        for (float area : {0.0f, -3.0f, nan, inf})
            EXPECT_FLOAT_EQ(Float("w_mj")(area), 78.5f) << area;
        // A live value that is no number reads as 0.
        PutFloat(remote::Load, nan);
        EXPECT_EQ(Read("r_press"), 0);
        EXPECT_EQ(Read("r_press"), 0);
    });
    EXPECT_EQ(IntAt(32), 1);
    EXPECT_FLOAT_EQ(FloatAt(44), 2);
    EXPECT_FLOAT_EQ(FloatAt(56), 78.5f);
    EXPECT_EQ(Count(told, "control mode"), 1) << told;
    EXPECT_EQ(Count(told, "control speed"), 1) << told;
    EXPECT_EQ(Count(told, "area"), 1) << told;
    EXPECT_EQ(Count(told, "load"), 1) << told;
}

// What a caller's edits may send: the fastest a test asks for in each mode is taken,
// a speed the machine cannot run at in the step's mode is not (the start would send
// it to the controller), nor a cross-section no specimen has. The record keeps the
// last good value.
TEST_F(UmcDll, SpeedsAndAreasBeyondTheMachineAreRefused)
{
    MakeRecord();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int mode;
        std::vector<float> taken, refused;
    } cases[] = {
        // 60 MPa/s: the fastest elastic stress rate of the tensile standard.
        {0, {60, 2000}, {2001, 3.4e38f, inf}},
        // 11.78 kN/s: the force rate of a 50 mm bar.
        {1, {11.78f, 2000}, {2001, 1e30f, nan}},
        {2, {250, 600}, {601, 3.4e38f}},
        {3, {0.1f, 600}, {601, 1e9f}},
        // 0.008 /s: the tensile standard's fastest strain rate with its tolerance; 250
        // is a displacement speed, no strain rate.
        {4, {0.008f, 1}, {1.01f, 250}},
    };
    struct Step {
        const char *mode, *value;
        int offset;
    } steps[] = {{"w_Ctrl_one", "w_Ctrl_one_Value", 44}, {"w_Ctrl_two", "w_Ctrl_two_Value", 48},
                 {"w_Ctrl_three", "w_Ctrl_three_Value", 52}, {"w_Ctrl_one", "w_set_sd", 44}};
    const std::string told = CaptureStderr([&] {
        for (const Case& c : cases) {
            for (const Step& st : steps) {
                SCOPED_TRACE(std::string(st.value) + " mode " + std::to_string(c.mode));
                ASSERT_EQ(Int(st.mode)(c.mode), 1);
                for (float v : c.taken)
                    EXPECT_FLOAT_EQ(Float(st.value)(v), v);
                const float kept = c.taken.back();
                for (float v : c.refused) {
                    EXPECT_FLOAT_EQ(Float(st.value)(v), kept) << v;
                    EXPECT_FLOAT_EQ(FloatAt(st.offset), kept) << v;
                }
            }
        }
        // A 0.1 mm wire, a 300 mm concrete cube, one square metre; a metre and a bit,
        // and the areas of the fault report.
        for (float area : {0.00785f, 90000.0f, 1e6f})
            EXPECT_FLOAT_EQ(Float("w_mj")(area), area);
        for (float area : {1.01e6f, 1e30f, 3.4e38f, inf})
            EXPECT_FLOAT_EQ(Float("w_mj")(area), 1e6f) << area;
    });
    EXPECT_FLOAT_EQ(FloatAt(remote::Area), 1e6f);
    EXPECT_EQ(Count(told, "control speed"), 1) << told;
    EXPECT_EQ(Count(told, "area"), 1) << told;
}

// The main program killed: its record stays behind with its last values, and a caller
// that had initialised must not take it for a running program. A program started
// again takes the record over, and the caller is served again.
TEST_F(UmcDll, AKilledMainProgramIsNotTakenForARunningOne)
{
    RecordHolder program;
    ASSERT_TRUE(program.Start(name, [](unsigned char* b) {
        const float load = 12.5f, fel = 120.5f;
        std::memcpy(b + remote::Load, &load, 4);
        std::memcpy(b + remote::FeL, &fel, 4);
        const QByteArray text = plat::EncodeGbk(QStringLiteral("{\"FeL\":\"120.5\",\"results\":\"成功\"}"));
        std::memcpy(b + remote::ResultText + 1, text.constData(), size_t(text.size()));
        b[remote::ResultText] = uchar(text.size());
    }));
    ASSERT_EQ(Int("dll_init")(5), 1);
    EXPECT_FLOAT_EQ(Read("r_press"), 12.5f);
    EXPECT_FLOAT_EQ(Read("r_XQFL"), 120.5f);
    EXPECT_EQ(Int("w_state")(8), 1);

    program.Kill();
    auto* data = Get<const char16_t*(int)>("R_CtrlData");
    const std::string told = CaptureStderr([&] {
        EXPECT_EQ(Int("w_state")(9), 0);
        EXPECT_EQ(Read("r_press"), 0);
        EXPECT_EQ(Read("r_XQFL"), 0);
        EXPECT_EQ(Int("w_Ctrl_one")(2), 0);
        EXPECT_EQ(Float("w_mj")(78.5f), 0);
        const QJsonObject o = QJsonDocument::fromJson(QString::fromUtf16(data(0)).toUtf8()).object();
        EXPECT_EQ(o.value("results").toString(), QStringLiteral("失败"));
        EXPECT_EQ(o.value("message").toString(), QStringLiteral("控制软件未运行"));
    });
    EXPECT_EQ(Count(told, "not running"), 1) << told;

    // Initialising afresh finds the object, but no program: after its wait, 0.
    Int("dll_free")(5);
    EXPECT_EQ(Int("dll_init")(5), 0);

    // The program again: it takes the record left behind over, and is found.
    ASSERT_TRUE(shm.create(name, remote::RecordSize)) << shm.errorText().toStdString();
    EXPECT_TRUE(shm.isOwner());
    ASSERT_EQ(Int("dll_init")(5), 1);
    bytes = static_cast<unsigned char*>(shm.data());
    PutInt(remote::Command, 0);
    EXPECT_EQ(Int("w_state")(10), 1);
    EXPECT_EQ(IntAt(remote::Command), 10);
}

TEST_F(UmcDll, CommandsWaitForThePreviousOneAndUnknownCodesAreRefused)
{
    MakeRecord();
    for (int code : {0, 5, 7, 12, 41, -1}) {
        EXPECT_EQ(Int("w_state")(code), 0) << code;
        EXPECT_EQ(IntAt(0), 0) << code;
    }
    EXPECT_EQ(Int("w_state")(10), 1);
    EXPECT_EQ(IntAt(0), 10);
    // The main program takes the start a moment later: the stop waits for it.
    std::thread taker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        PutInt(remote::Command, 0);
    });
    EXPECT_EQ(Int("w_state")(9), 1);
    taker.join();
    EXPECT_EQ(IntAt(0), 9);
    // Nobody takes the stop: the next command gives up and leaves the word alone.
    EXPECT_EQ(Int("w_state")(11), 0);
    EXPECT_EQ(IntAt(0), 9);
}

TEST_F(UmcDll, ResultsAreReadOnlyWhileAResultTextIsPresent)
{
    MakeRecord();
    PutFloat(remote::FeL, 120.5f);
    PutFloat(remote::FeH, 125.25f);
    PutFloat(remote::ReL, 383.6f);
    PutFloat(remote::ReH, 398.7f);
    // Fields of an earlier specimen, the text emptied by the start of the next.
    for (const char* n : {"r_XQFL", "r_SQFL", "r_XQFQD", "r_SQFQD"})
        EXPECT_EQ(Read(n), 0) << n;
    auto* data = Get<const char16_t*(int)>("R_CtrlData");
    EXPECT_EQ(QString::fromUtf16(data(0)), QString());

    const QString json = QStringLiteral("{\"FeL\":\"120.5\",\"Fm\":\"150.0\",\"results\":\"成功\"}");
    PutText(plat::EncodeGbk(json));
    EXPECT_FLOAT_EQ(Read("r_XQFL"), 120.5f);
    EXPECT_FLOAT_EQ(Read("r_SQFL"), 125.25f);
    EXPECT_FLOAT_EQ(Read("r_XQFQD"), 383.6f);
    EXPECT_FLOAT_EQ(Read("r_SQFQD"), 398.7f);
    EXPECT_EQ(QString::fromUtf16(data(0)), json);

    // A refused command's text says so: the fields are the last specimen's, not news.
    const QString refusal = QStringLiteral("{\"message\":\"试验编号不能为空\",\"results\":\"失败\"}");
    PutText(plat::EncodeGbk(refusal));
    for (const char* n : {"r_XQFL", "r_SQFL", "r_XQFQD", "r_SQFQD"})
        EXPECT_EQ(Read(n), 0) << n;
    EXPECT_EQ(QString::fromUtf16(data(0)), refusal);
}

// The main program rewrites the text while it is read: empty length, the bytes, the
// new length. Every text it writes is longer than the one before, so a length read
// twice the same belongs to one text; a read that mixed two texts shows as a text of
// mixed digits.
TEST_F(UmcDll, ATextReadWhileItIsWrittenIsNeverAMixture)
{
    MakeRecord();
    auto* data = Get<const char16_t*(int)>("R_CtrlData");
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int round = 0; round < 20; ++round) {
            for (int n = 40 + round; n <= 255; n += 20) {
                volatile unsigned char* b = bytes;
                b[remote::ResultText] = 0;
                const char digit = char('0' + (n + round) % 10);
                for (int i = 0; i < n; ++i)
                    b[remote::ResultText + 1 + i] = uchar(digit);
                b[remote::ResultText] = uchar(n);
                std::this_thread::yield();
            }
        }
        done = true;
    });
    int reads = 0, mixed = 0;
    while (!done) {
        const QString t = QString::fromUtf16(data(0));
        ++reads;
        if (!t.isEmpty() && t.count(t.at(0)) != t.size())
            ++mixed;
    }
    writer.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(mixed, 0);
}

TEST_F(UmcDll, StartsOnlyAnExistingProgramWithoutAShell)
{
    using Start = bool(const char16_t*, int);
    auto* start = Get<Start>("start_xov9000");
    QTemporaryDir dir;
    auto call = [&](const QString& path) { return start(reinterpret_cast<const char16_t*>(path.utf16()), 1); };

    // A name a shell would split and expand; only the file itself may run.
    const QString program = dir.filePath(QStringLiteral("main program $(touch x).sh"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\ntouch \"$0.ran\"\n");
    f.close();
    const QString plain = dir.filePath(QStringLiteral("notes.txt"));
    QFile(plain).open(QIODevice::WriteOnly);

    EXPECT_FALSE(call(QString()));
    EXPECT_FALSE(call(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(call(dir.path())) << "a folder";
    EXPECT_FALSE(call(program)) << "not executable yet";
    EXPECT_FALSE(call(plain));
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(call(QStringLiteral("  ") + program + QStringLiteral(" ")));
    bool ran = false;
    for (int i = 0; i < 500 && !ran; ++i) {
        ran = QFile::exists(program + QStringLiteral(".ran"));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ran);
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("x"))));

    // With the record there, the program already runs: nothing is started.
    QFile::remove(program + QStringLiteral(".ran"));
    ASSERT_TRUE(shm.create(name, remote::RecordSize));
    EXPECT_TRUE(call(program));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(QFile::exists(program + QStringLiteral(".ran")));

    // A record that a killed program left behind is no running program: it is started.
    shm.close();
    RecordHolder killed;
    ASSERT_TRUE(killed.Start(name, [](unsigned char*) {}));
    killed.Kill();
    EXPECT_TRUE(call(program));
    ran = false;
    for (int i = 0; i < 500 && !ran; ++i) {
        ran = QFile::exists(program + QStringLiteral(".ran"));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ran);
}
