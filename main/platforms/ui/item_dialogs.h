// The item dialogs of the platforms behind "试验项目设置" of the upload settings dialog
// (Btn_set.<code>): the TORVI item map (5), the QNRS (4), WQB (37) and QMWF (32)
// relation dialogs and the MHDK item codes (36), each opened modally over the
// settings dialog.
#pragma once

void RegisterPlatformItemDialogs();
