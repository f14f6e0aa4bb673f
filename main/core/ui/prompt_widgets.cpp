#include "main/core/ui/prompt_widgets.h"

#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "main/core/state.h"

namespace {

// The message box: borderless, stay-on-top, 482 × 184, caption and text labels, OK
// as the default button (Enter) and Cancel as the escape button. The answer starts at
// 2, so a box closed any other way counts as neither.
class TFrm_title : public QDialog {
public:
    TFrm_title(QWidget* parent, const QString& caption, const QString& text, int kind)
        : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("TFrm_title"));
        setFixedSize(482, 184);
        setStyleSheet(QStringLiteral("QDialog#TFrm_title { background: #f0f4fa; border: 1px solid #7a8ca8; }"));

        auto* cap = new QLabel(caption, this);
        cap->setObjectName(QStringLiteral("LB_Caption"));
        cap->setGeometry(10, 10, 462, 30);
        cap->setAlignment(Qt::AlignCenter);
        cap->setWordWrap(true);
        cap->setStyleSheet(QStringLiteral("color: maroon; font-weight: bold; font-size: 19px;"));

        // The program's messages break their lines with "\r", as the box's captions
        // always have: each starts a new line here too.
        QString lines = text;
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        lines.replace(u'\r', u'\n');
        auto* msg = new QLabel(lines, this);
        msg->setObjectName(QStringLiteral("LB_Text"));
        // Short texts sit a little lower so one line looks centred.
        msg->setGeometry(20, text.size() < 51 ? 60 : 48, 442, 70);
        msg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        msg->setWordWrap(true);
        // The box keeps its size: a long text (a path, say) gets a smaller font rather
        // than being cut off at the buttons. Measured as the label wraps it: at words.
        const int room = 136 - msg->y();
        int px = 20;
        for (; px > 11; --px) {
            QFont f = msg->font();
            f.setBold(true);
            f.setPixelSize(px);
            const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, 442, 1000), Qt::TextWordWrap, lines);
            if (need.height() <= (px == 20 ? 70 : room))
                break;
        }
        if (px < 20)
            msg->resize(442, room);
        msg->setStyleSheet(QStringLiteral("color: navy; font-weight: bold; font-size: %1px;").arg(px));

        auto* ok = new QPushButton(OkCaption.trimmed(), this);
        ok->setObjectName(QStringLiteral("Btn_ok"));
        ok->setDefault(true);
        ok->setAutoDefault(true);
        auto* cancel = new QPushButton(CancelCaption.trimmed(), this);
        cancel->setObjectName(QStringLiteral("Btn_cancel"));
        cancel->setAutoDefault(false);
        const int bw = 90, bh = 30, top = 140;
        if (kind == 1) {
            cancel->hide();
            ok->setGeometry((width() - bw) / 2, top, bw, bh);
        } else {
            ok->setGeometry(width() / 2 - bw - 20, top, bw, bh);
            cancel->setGeometry(width() / 2 + 20, top, bw, bh);
        }
        connect(ok, &QPushButton::clicked, this, [this] { answer_ = 6; accept(); });
        connect(cancel, &QPushButton::clicked, this, [this] { answer_ = 7; reject(); });
        ok->setFocus();
    }

    int answer() const { return answer_; }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            answer_ = 7;
            reject();
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            answer_ = 6;
            accept();
            return;
        }
        QDialog::keyPressEvent(e);
    }

private:
    int answer_ = 2;
};

// The toast goes away at a click.
class ToastLabel : public QLabel {
public:
    ToastLabel()
        : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {}

protected:
    void mousePressEvent(QMouseEvent*) override { hide(); }
};

} // namespace

WidgetPrompt::WidgetPrompt(QWidget* mainWindow)
    : main_(mainWindow)
{
}

WidgetPrompt::~WidgetPrompt()
{
    delete toast_;
}

int WidgetPrompt::ShowBox(const QString& caption, const QString& text, int kind)
{
    TFrm_title box(main_, caption, text, kind);
    if (main_)
        box.move(main_->geometry().center() - box.rect().center());
    box_ = &box;
    box.exec();
    box_ = nullptr;
    return box.answer();
}

void WidgetPrompt::CloseOpenBox()
{
    // Its answer stays 2: neither OK nor Cancel.
    if (box_)
        box_->reject();
}

bool WidgetPrompt::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    const QString v = QInputDialog::getText(main_, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = v;
    return ok;
}

bool WidgetPrompt::InputSecret(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    const QString v = QInputDialog::getText(main_, caption, prompt, QLineEdit::Password, QString(), &ok);
    if (ok)
        value = v;
    return ok;
}

QString WidgetPrompt::InputBox(const QString& caption, const QString& prompt, const QString& def)
{
    bool ok = false;
    const QString v = QInputDialog::getText(main_, caption, prompt, QLineEdit::Normal, def, &ok);
    return ok ? v : def;
}

QString WidgetPrompt::SaveFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getSaveFileName(main_, caption, folder, filter);
}

QString WidgetPrompt::OpenFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(main_, caption, folder, filter);
}

QString WidgetPrompt::ExistingFolder(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(main_, caption, folder);
}

void WidgetPrompt::ShowToast(const QString& text)
{
    if (!toast_) {
        toast_ = new ToastLabel;
        toast_->setObjectName(QStringLiteral("TFrm_showTitle"));
        toast_->setAlignment(Qt::AlignCenter);
        toast_->setStyleSheet(QStringLiteral("color: navy; font-weight: bold; font-size: 21px; background: white;"));
        toast_->resize(500, 40);
        toastTimer_ = new QTimer(toast_);
        toastTimer_->setSingleShot(true);
        toastTimer_->setInterval(1400);
        QObject::connect(toastTimer_, &QTimer::timeout, toast_, &QWidget::hide);
    }
    QRect area = main_ ? main_->geometry() : QRect();
    if (area.isEmpty() && QGuiApplication::primaryScreen())
        area = QGuiApplication::primaryScreen()->availableGeometry();
    toast_->move(area.left() + (area.width() - toast_->width()) / 2, area.bottom() - toast_->height() - 50);
    toast_->setText(text);
    toast_->show();
    // A second text within the display time takes the first one's place and leaves
    // with it: the schedule is not restarted.
    if (!toastTimer_->isActive())
        toastTimer_->start();
}

bool WidgetPrompt::CloseToast()
{
    if (!toast_ || !toast_->isVisible())
        return false;
    toastTimer_->stop();
    toast_->hide();
    return true;
}

void WidgetPrompt::PlainMessage(const QString& caption, const QString& text)
{
    QMessageBox::information(main_, caption, text);
}
