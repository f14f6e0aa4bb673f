// The ten exports and the library's load. The load runs while the host program is
// still starting (before its main, for a host linked against the library), so it
// does plain file work only and builds nothing of Qt.
#include "labiface/VoInterface.h"

#include <exception>

#include "labiface/data.h"
#include "labiface/gbk_text.h"
#include "labiface/ui/dialog_exports.h"
#include "labiface/ui/widget_messages.h"

namespace {

// Null before the load, after a failed load and after the unload; Guarded tests it on each call.
vo::TDataModule1* DataModule1 = nullptr;
vo::WidgetMessages* MessageBoxes = nullptr;

// Runs when the library is loaded, with no caller to catch an exception, so a failure is recorded
// as a null DataModule1 and the exports then return 0.
__attribute__((constructor)) void LoadVoInterface()
{
    try {
        DataModule1 = new vo::TDataModule1(vo::TDataModule1::HostFolder());
        MessageBoxes = new vo::WidgetMessages;
        DataModule1->SetMessages(MessageBoxes);
    } catch (const std::exception&) {
        DataModule1 = nullptr;
    }
}

__attribute__((destructor)) void UnloadVoInterface()
{
    // The data module goes first because it was given the MessageBoxes pointer, which must stay
    // valid for as long as the module exists.
    delete DataModule1;
    DataModule1 = nullptr;
    delete MessageBoxes;
    MessageBoxes = nullptr;
}

// No exception may cross into a C host: a failure inside is a false result.
template <class F>
VoBool Guarded(F f)
{
    // Without a data module there is no log to write to either, so the call just yields false.
    if (!DataModule1)
        return 0;
    try {
        return f(*DataModule1) ? 1 : 0;
    } catch (const std::exception& e) {
        DataModule1->WriteLog(std::string("VoInterface: ") + e.what());
        return 0;
    }
}

} // namespace

using vo::ArgText;

extern "C" {

VO_API VoBool GetSampleData(const char* employeeNo, const char* kindCode, const char* dueDate,
                            const char* diameterFrom, const char* diameterTo, const char* entrustFrom,
                            const char* entrustTo, const char* curing, uint8_t* sampleList)
{
    return Guarded([&](vo::TDataModule1& dm) {
        // ArgText makes views into the host's strings, not copies, so text needed after the call
        // has to be copied. The order of the eight values must match the members they initialise.
        return dm.GetSampleData({ArgText(employeeNo), ArgText(kindCode), ArgText(dueDate), ArgText(diameterFrom),
                                 ArgText(diameterTo), ArgText(entrustFrom), ArgText(entrustTo), ArgText(curing)},
                                sampleList);
    });
}

VO_API VoBool GetBackFlag(void)
{
    return Guarded([](vo::TDataModule1& dm) { return dm.GetBackFlag(); });
}

VO_API VoBool GetLoginGH(uint8_t* loginStamp)
{
    return Guarded([&](vo::TDataModule1& dm) { return dm.GetLoginGH(loginStamp); });
}

VO_API void SetupGH(const char* employeeNo)
{
    // The host gets no result here: the true only satisfies Guarded, and an exception shows in the
    // log alone.
    Guarded([&](vo::TDataModule1& dm) {
        dm.SetupGH(ArgText(employeeNo));
        return true;
    });
}

VO_API void ShowTestData(void)
{
    Guarded([](vo::TDataModule1& dm) {
        // This calls the free function in vo, not a method of the data module as most exports do.
        vo::ShowTestData(dm);
        return true;
    });
}

VO_API VoBool EndTest(void)
{
    return Guarded([](vo::TDataModule1& dm) { return dm.EndTest(); });
}

VO_API VoBool PutTestCurve(const char* path)
{
    return Guarded([&](vo::TDataModule1& dm) { return dm.PutTestCurve(ArgText(path)); });
}

VO_API VoBool PutTestData(const uint8_t* testResultRecord)
{
    // The record's address is passed on unchanged; its size is not known at this level.
    return Guarded([&](vo::TDataModule1& dm) { return dm.PutTestData(testResultRecord); });
}

VO_API void StartTest(const char* testId)
{
    Guarded([&](vo::TDataModule1& dm) {
        dm.StartTest(ArgText(testId));
        return true;
    });
}

VO_API VoBool LoginReceiveServer(uint8_t* sampleList)
{
    return Guarded([&](vo::TDataModule1& dm) { return vo::LoginReceiveServer(dm, sampleList); });
}

} // extern "C"
