/*
 * Shows the about box, with its text lines filled once in the constructor, and handles its
 * buttons. The help button tries the PDF manual first and falls back to ShowHelpPage, which
 * renders the Markdown page in its own modal dialog. The two data-link buttons share OpenDataLink
 * and differ only in the file name they pass. Failures and unavailable tools are reported through
 * the message box of Prompt().
 */
#include "main/core/ui/ut_info.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "main/core/caption_settings.h"
#include "main/core/prompt.h"
#include "main/core/state.h"
#include "platform/numtext.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace {

QString Caption()
{
    return QStringLiteral("提  示");
}

// Programs that exist only for the Windows desktop (installers, the data-link editor,
// the upload-mode program) cannot run here; the operator is told so instead of
// getting a shell failure code.
void NotAvailable(const QString& what)
{
    // The argument is the start of the sentence: "数据链接编辑器" gives "数据链接编辑器在本系统上不可用。"
    Prompt()->SetTitleStr(Caption(), what + QStringLiteral("在本系统上不可用。"), 1);
}

} // namespace

// Returns true once the page has been shown and closed again, since exec() blocks until then. The
// dialog lives on the stack and takes its layout, browser and button with it.
bool ShowHelpPage(QWidget* parent)
{
    QFile f(plat::FindNoCase(PathInfo.sSysPath, kHelpPageName));
    if (!f.open(QIODevice::ReadOnly)) {
        Prompt()->SetTitleStr(Caption(), QStringLiteral("帮助文档不存在：") + PathInfo.sSysPath + kHelpPageName, 1);
        return false;
    }
    QDialog page(parent);
    page.setObjectName(QStringLiteral("TFrm_help"));
    page.setWindowTitle(QStringLiteral("帮助文档"));
    auto* lay = new QVBoxLayout(&page);
    auto* text = new QTextBrowser(&page);
    text->setObjectName(QStringLiteral("TB_help"));
    // A click on a web link in the page is not handed to the desktop's browser.
    text->setOpenExternalLinks(false);
    // The whole file is read at once and taken as UTF-8.
    text->setMarkdown(QString::fromUtf8(f.readAll()));
    lay->addWidget(text);
    auto* close = new QPushButton(QStringLiteral("关闭"), &page);
    close->setObjectName(QStringLiteral("Btn_close"));
    QObject::connect(close, &QPushButton::clicked, &page, &QDialog::accept);
    lay->addWidget(close, 0, Qt::AlignRight);
    page.resize(900, 700);
    page.exec();
    return true;
}

QString VersionLine(int ulServer)
{
    // The number is padded with zeros to two digits and never cut: 7 ends the line with "07", 123
    // with "123".
    return QStringLiteral(" XOV-9100 R190910.11.") + QStringLiteral("%1").arg(ulServer, 2, 10, QLatin1Char('0'));
}

TFrm_info::TFrm_info(QWidget* parent, std::function<std::pair<float, float>()> hardware)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_info"));
    setWindowTitle(QStringLiteral("软件信息(0,1,2,3,4,5,6,7,8,9,11,15,16,30)"));
    auto* g = new QGridLayout(this);
    // Creates a named, still empty label across both grid columns; the texts follow once the
    // widgets exist.
    auto label = [this, g](const char* name, int row) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        g->addWidget(l, row, 0, 1, 2);
        return l;
    };
    LB_sw = label("LB_sw", 0);
    LB_ver = label("LB_ver", 1);
    LB_fact = label("LB_fact", 2);
    LB_lv = label("LB_lv", 3);
    LB_HW = label("LB_HW", 4);
    // Only creates and names the button. Its place in the grid is set below, because the buttons,
    // unlike the labels, share rows.
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    Btn_help = button("Btn_help", QStringLiteral("帮助文档"));
    Btn_UploadSQL = button("Btn_UploadSQL", QStringLiteral("设置上传数据库路径"));
    Btn_ReadSQL = button("Btn_ReadSQL", QStringLiteral("设置读取数据库路径"));
    Btn_ul = button("Btn_ul", QStringLiteral("上传模式"));
    SpeedButton1 = button("SpeedButton1", QStringLiteral("关闭"));
    g->addWidget(Btn_help, 5, 0);
    g->addWidget(Btn_UploadSQL, 5, 1);
    g->addWidget(Btn_ReadSQL, 6, 0);
    g->addWidget(Btn_ul, 6, 1);
    g->addWidget(SpeedButton1, 7, 1);
    connect(Btn_help, &QPushButton::clicked, this, &TFrm_info::Btn_helpClick);
    connect(Btn_UploadSQL, &QPushButton::clicked, this, &TFrm_info::Btn_UploadSQLClick);
    connect(Btn_ReadSQL, &QPushButton::clicked, this, &TFrm_info::Btn_ReadSQLClick);
    connect(Btn_ul, &QPushButton::clicked, this, &TFrm_info::Btn_ulClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &QDialog::accept);

    // FormCreate
    LB_ver->setText(VersionLine(ULServer));
    LB_sw->setText(LoadCaptionSettings());
    LB_fact->setText(FactoryName);
    LB_lv->setText(QStringLiteral("  ") + QString::number(LevelValue) + QStringLiteral(" 吨"));
    // The function is called once, here, so the line keeps these values while the box is open.
    // Without a function both numbers are 0 and the line is still shown.
    const std::pair<float, float> hw = hardware ? hardware() : std::pair<float, float>{0, 0};
    LB_HW->setText(QStringLiteral(" HW:") + plat::SingleToStr(hw.first) + QStringLiteral(" [ID: ")
                   + plat::SingleToStr(hw.second) + QStringLiteral(" ]"));
    // Below role 2 the three exchange buttons are hidden; help and close stay for everyone.
    const bool tools = CurUser.Power >= 2;
    Btn_ul->setVisible(tools);
    Btn_UploadSQL->setVisible(tools);
    Btn_ReadSQL->setVisible(tools);
}

// Three outcomes: no manual leads to the help page, a manual that opens ends silently, and one
// that cannot be opened brings a message asking for a PDF reader.
void TFrm_info::Btn_helpClick()
{
    const QString doc = plat::FindNoCase(PathInfo.sSysPath, QStringLiteral("xov全自动万能机操作手册.pdf"));
    if (!QFileInfo::exists(doc)) {
        // Without the maker's manual the installation's own help page is shown.
        ShowHelpPage(this);
        return;
    }
    const plat::ShellResult r = plat::ShellExecute(QString(), doc);
    if (r.ok())
        return;
    // The reader installer is a Windows program: it cannot help here.
    Prompt()->SetTitleStr(Caption(), QStringLiteral("帮助文档打开失败，请先安装PDF文件阅读软件"), 1);
}

// Looks for the file in the upload folder under the root path, whatever the case of its name. A
// missing file is reported with its path; a file that is there still ends in the message that the
// editor is not available, and is not opened or changed.
void TFrm_info::OpenDataLink(const QString& fileName)
{
    const QString folder = plat::JoinPath(PathInfo.sRootPath, plat::names::Shangchuan);
    const QString path = plat::FindNoCase(folder, fileName);
    if (!QFileInfo::exists(path)) {
        Prompt()->SetTitleStr(Caption(), path + QStringLiteral("不存在，请确认！"), 1);
        return;
    }
    NotAvailable(QStringLiteral("数据链接编辑器"));
}

void TFrm_info::Btn_UploadSQLClick()
{
    OpenDataLink(QStringLiteral("LinkDB.udl"));
}

void TFrm_info::Btn_ReadSQLClick()
{
    OpenDataLink(QStringLiteral("LinkDB_read.udl"));
}

void TFrm_info::Btn_ulClick()
{
    // The upload-mode program changes the platform settings; since it cannot run,
    // nothing changed and the next start needs no re-activation ([LinkSet] Initial).
    NotAvailable(QStringLiteral("上传模式程序 SetupUL.exe "));
}
