#include "testtypes_home.h"

#include <QApplication>

#include "main/core/exptype.h"
#include "main/testtypes/install.h"
#include "main/testtypes/run_params.h"
#include "platform/ini.h"

void TestTypesHome::SetUp()
{
    StarterHomeTest::SetUp();
    RunParams = TRunParams();
    InstallTestTypeServices();
}

void TestTypesHome::SetKey(const QString& section, const QString& key, const QString& value, bool deleteKey)
{
    plat::IniFile ini(CurExpParamIniPath());
    if (deleteKey)
        ini.deleteKey(section, key);
    else
        ini.writeString(section, key, value);
}

int main(int argc, char** argv)
{
    // Widgets need a QApplication; the offscreen platform comes from the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // also when tests are only listed
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
