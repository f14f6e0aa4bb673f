// The list-dialog frame of every platform new-group dialog: the plain new-group
// dialog's controls with the platform's list above them and the platform's own
// buttons. What it lists and what OK does come from a PlatformGroupSource.
#pragma once

#include <memory>

#include "main/platforms/platform_groups.h"
#include "main/testtypes/ui/ut_newgroup.h"

class QTableWidget;

class TFrm_PlatformGroup : public TFrm_newgroup {
    Q_OBJECT
public:
    TFrm_PlatformGroup(std::unique_ptr<PlatformGroupSource> source, NewGroupHost& host, QWidget* parent = nullptr);

    void FormShow() override;
    void GridClick(int row);
    void GridDblClick(int row);
    const PlatformGroupList& List() const { return list_; }

    QTableWidget* Grid = nullptr; // SG_TestNo, or SG_ID
    // The platform's own buttons by object name (Btn_Read, Btn_ref, Btn_input, ...).
    QPushButton* Extra(const QString& name) const;

protected:
    NewGroupResult RunCreate(const NewGroupForm& form) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void done(int r) override;

private:
    void ShowList();
    void ExtraClick(const QString& name);
    bool ScanLocked() const;

    std::unique_ptr<PlatformGroupSource> source_;
    PlatformGroupList list_;
    bool shownOnce_ = false;
};

// The number button "获取试验编号" (Btn_Exp_add1) of the workbench: the platform's
// dialog by ULServer (the JQ number program first), or false when the plain dialog
// serves.
bool OpenPlatformNumberDialog(QWidget* parent, NewGroupHost& host);
// The TORVI tool bar's " 获取试验编号 ": only with the exchange on and a logged-in
// platform user in the transfer database.
void OpenTorviNumberDialog(QWidget* parent, NewGroupHost& host);

class PageHost;
class WorkbenchPage;
// Binds the number button's platform dialogs and the TORVI tool bar's number button.
void RegisterPlatformGroupDialogs(PageHost& main, WorkbenchPage* workbench);
