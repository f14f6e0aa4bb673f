/*
 * Runs the library's two modal windows for a host program. The login path goes from the command
 * link through the login dialog to the sample dialog, and each stage reads what the one before
 * left in the data module. Both functions log a line and give up when the host cannot show
 * widgets.
 */
#include "labiface/ui/dialog_exports.h"

#include <cstring>

#include "labiface/data.h"
#include "labiface/exchange.h"
#include "labiface/result_table.h"
#include "labiface/ui/login_form.h"
#include "labiface/ui/qry_sample_form.h"
#include "labiface/ui/qry_test_data_form.h"
#include "labiface/ui/widget_messages.h"
#include "platform/codec.h"

namespace vo {

namespace {

const char* const kNoWidgets = "宿主程序没有 QApplication，无法显示窗口：";

} // namespace

bool LoginReceiveServer(TDataModule1& dm, uint8_t* buffer)
{
    if (!buffer)
        return false;
    if (!HostHasWidgets()) {
        dm.WriteLog(std::string(kNoWidgets) + "LoginReceiveServer");
        return false;
    }
    if (!dm.Links().ConnectCommandLink())
        return false;
    // Emptied first, so that a number left by an earlier login cannot pass the check below when
    // this dialog is cancelled.
    dm.SetGH(std::string());
    {
        TLoginForm login(dm);
        if (login.exec() == QDialog::Accepted) {
            const std::string number = plat::EncodeGbk(login.EmployeeNo()).toStdString();
            std::string password = plat::EncodeGbk(login.Password()).toStdString();
            login.ClearPassword();
            dm.Links().LoginExchange(number, password);
            explicit_bzero(password.data(), password.size());
        }
    }
    if (dm.GH().empty())
        return false;
    dm.Links().InstrumentExchange();
    dm.SampleListData().fill(0);
    {
        TQrySampleForm samples(dm);
        samples.exec();
    }
    // Copies the whole list, so `buffer` must have room for all of it; a cancelled sample dialog
    // gives zeros and still returns true.
    std::memcpy(buffer, dm.SampleListData().data(), dm.SampleListData().size());
    return true;
}

void ShowTestData(TDataModule1& dm)
{
    if (!HostHasWidgets()) {
        dm.WriteLog(std::string(kNoWidgets) + "ShowTestData");
        return;
    }
    if (!dm.Table().Active()) {
        dm.Tell(TDataModule1::kStartTestFirst);
        return;
    }
    TQryTestDataForm grid(dm.Table());
    grid.exec();
}

} // namespace vo
