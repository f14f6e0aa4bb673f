/*
 * Builds the information dialog in two steps: the constructor copies what it needs from the device
 * and lays out named, mostly empty widgets, and the first show fills them through FormShow. The
 * steps are tied together by the object names, which FormShow uses to find the widgets again, so a
 * renamed widget must be changed in both places. The string reader is stored at construction and
 * called during that first show, which waits for its result.
 */
#include "hidtool/ui/info.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>


namespace {

// The text given here stays on display when FormShow sets nothing, as with the "0" of a report
// length.
QLabel* Value(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QListWidget* List(QWidget* parent, const char* name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

TInfoForm::TInfoForm(const HidDevice& device, UsbStringsReader strings, QWidget* parent)
    : QDialog(parent),
      info_(device.info()),
      lengths_{device.inputReportLength(), device.outputReportLength(), device.featureReportLength()},
      strings_(std::move(strings))
{
    setObjectName(QStringLiteral("InfoForm"));
    setWindowTitle(QStringLiteral("HID Device Info"));
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* ids = new QFormLayout;
    ids->addRow(QStringLiteral("Vendor name:"), Value(this, "VendorName"));
    ids->addRow(QStringLiteral("Product name:"), Value(this, "ProductName"));
    ids->addRow(QStringLiteral("Serial No:"), Value(this, "SerialNo"));
    ids->addRow(QStringLiteral("VID:"), Value(this, "Vid"));
    ids->addRow(QStringLiteral("PID:"), Value(this, "Pid"));
    ids->addRow(QStringLiteral("Version:"), Value(this, "Version"));
    top->addLayout(ids, 2);
    // The length labels belong to this group box, not to the dialog itself; FormShow still finds
    // them because findChild searches all levels below the dialog.
    auto* lengths = new QGroupBox(QStringLiteral("Report Length"), this);
    auto* ll = new QFormLayout(lengths);
    ll->addRow(QStringLiteral("Input:"), Value(lengths, "InputLen", QStringLiteral("0")));
    ll->addRow(QStringLiteral("Output:"), Value(lengths, "OutputLen", QStringLiteral("0")));
    ll->addRow(QStringLiteral("Feature:"), Value(lengths, "FeatureLen", QStringLiteral("0")));
    top->addWidget(lengths, 1);
    root->addLayout(top);
    auto* lists = new QHBoxLayout;
    auto* s = new QGroupBox(QStringLiteral("Strings"), this);
    (new QVBoxLayout(s))->addWidget(List(s, "StringsList"));
    auto* l = new QGroupBox(QStringLiteral("Languages"), this);
    (new QVBoxLayout(l))->addWidget(List(l, "LanguagesList"));
    lists->addWidget(s, 1);
    lists->addWidget(l, 1);
    root->addLayout(lists, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkBtn"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    root->addWidget(ok, 0, Qt::AlignRight);
    resize(640, 420);
}

void TInfoForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The centre of the parent is in screen coordinates only while the parent is itself a window,
    // so the dialog should be given a top-level parent.
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    // Show events can come again after the dialog was hidden. The flag keeps a second one from
    // asking the device again and appending the same list entries twice.
    if (!filled_) {
        filled_ = true;
        FormShow();
    }
}

void TInfoForm::FormShow()
{
    const HidDeviceInfo& i = info_;
    // Each name must match one given in the constructor, since the label found is used directly.
    auto set = [this](const char* name, const QString& text) {
        findChild<QLabel*>(QLatin1String(name))->setText(text);
    };
    set("VendorName", i.manufacturer);
    set("ProductName", i.product);
    set("SerialNo", i.serial);
    set("Vid", QString::asprintf("%.4x", unsigned(i.vendorId)));
    set("Pid", QString::asprintf("%.4x", unsigned(i.productId)));
    set("Version", QString::asprintf("%.4x", unsigned(i.releaseNumber)));
    // Each capability without its report id byte; a kind the device lacks keeps "0".
    const QPair<const char*, int> lengths[] = {
        {"InputLen", lengths_[0]}, {"OutputLen", lengths_[1]}, {"FeatureLen", lengths_[2]}};
    // A length of 65 is shown as "40", that is 64 in hexadecimal. Zero is skipped because there is
    // no id byte to take off.
    for (const auto& [name, length] : lengths)
        if (length != 0)
            set(name, QString::number(length - 1, 16).toUpper());

    auto* strings = findChild<QListWidget*>(QStringLiteral("StringsList"));
    auto* languages = findChild<QListWidget*>(QStringLiteral("LanguagesList"));
    // Without a reader the default result is used: not available and with an empty reason, which
    // the text below turns into "no reader".
    const UsbStrings u = strings_ ? strings_(i) : UsbStrings{};
    // The reason goes into both lists, so that a failed read can be told from a device that simply
    // has no strings.
    if (!u.available) {
        const QString text = QStringLiteral("(unavailable: %1)").arg(u.reason.isEmpty() ? QStringLiteral("no reader") : u.reason);
        strings->addItem(text);
        languages->addItem(text);
        return;
    }
    // The text is appended after formatting, not passed through the format, so a percent sign in a
    // device string stays as it is. Index 7 gives "  7) ", which keeps the numbers aligned with
    // three-digit ones.
    for (const auto& [index, text] : u.strings)
        strings->addItem(QString::asprintf("%3d) ", index) + text);
    for (int lang : u.languages)
        languages->addItem(LanguageText(lang));
}
