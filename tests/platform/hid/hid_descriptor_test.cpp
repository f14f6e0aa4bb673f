// Report lengths as a device's capabilities give them (report id byte included), from
// descriptors laid out as USB HID devices give them, and the sysfs walk from a
// hidraw node to its descriptor and USB address.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/hid/hid_descriptor.h"

namespace {

// A vendor-defined interface with 64-byte input and output reports, no report ids
// (the shape of the controller's and its boot loader's interface).
const QByteArray Vendor64 = QByteArray::fromHex(
    "0600FF0901A101" "150026FF00" "75089540" "0901" "8102" "9540" "0901" "9102" "C0");
// The standard boot-protocol mouse: 3 buttons, 5 bits of
// padding, X and Y: a 3-byte input report.
const QByteArray BootMouse = QByteArray::fromHex(
    "05010902A1010901A100" "050919012903150025019503750181029501750581" "01"
    "0501093009311581257F750895028106C0C0");

struct LengthCase {
    const char* name;
    QByteArray descriptor;
    int input, output, feature;
    bool numbered;
};

class Lengths : public testing::TestWithParam<LengthCase> {};

TEST_P(Lengths, AsTheCapabilitiesGiveThem)
{
    const LengthCase& c = GetParam();
    const HidReportLengths r = ParseReportDescriptor(c.descriptor);
    EXPECT_EQ(r.input, c.input);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.feature, c.feature);
    EXPECT_EQ(r.numbered, c.numbered);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, Lengths,
    testing::Values(
        LengthCase{"vendor64", Vendor64, 65, 65, 0, false},
        // Bits that do not fill a byte are rounded up: 3 + 5 + 16 bits = 3 bytes.
        LengthCase{"bootMouse", BootMouse, 4, 0, 0, false},
        // Numbered reports: the longest of each kind, one byte for its id.
        LengthCase{"numbered",
                   QByteArray::fromHex("0600FF0901A101" "8501750895078102" "8502953F8102"
                                       "850395209102" "85049501B102" "C0"),
                   64, 33, 2, true},
        // Push keeps the count of 4 for the output after the pushed count of 16.
        LengthCase{"pushPop", QByteArray::fromHex("75089504" "A4" "95108102" "B4" "9102"), 17, 5, 0, false},
        // A long item is stepped over whole.
        LengthCase{"longItem", QByteArray::fromHex("FE0210AABB") + Vendor64, 65, 65, 0, false},
        // Cut inside the Output item: only whole items count.
        LengthCase{"truncated", Vendor64.left(25), 65, 0, 0, false},
        LengthCase{"empty", QByteArray(), 0, 0, 0, false}),
    [](const testing::TestParamInfo<LengthCase>& i) { return std::string(i.param.name); });

// A sysfs tree as Linux lays it out for a hidraw node of a USB device.
class SysfsTree : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString root = dir.path();
        const QString usbDev = root + "/devices/pci0000:00/usb1/1-2";
        const QString hid = usbDev + "/1-2:1.0/0003:0483:5750.0001";
        ASSERT_TRUE(QDir().mkpath(hid + "/hidraw/hidraw3"));
        ASSERT_TRUE(QDir().mkpath(root + "/class/hidraw"));
        Write(usbDev + "/busnum", "3\n");
        Write(usbDev + "/devnum", "17\n");
        Write(hid + "/report_descriptor", Vendor64);
        ASSERT_TRUE(QFile::link("../../../0003:0483:5750.0001", hid + "/hidraw/hidraw3/device"));
        ASSERT_TRUE(QFile::link(hid + "/hidraw/hidraw3", root + "/class/hidraw/hidraw3"));
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(SysfsTree, DescriptorAndUsbAddressOfAHidrawNode)
{
    EXPECT_EQ(ReadReportDescriptor("/dev/hidraw3", dir.path()), Vendor64);
    const UsbLocation loc = UsbLocationOf("/dev/hidraw3", dir.path());
    EXPECT_TRUE(loc.found);
    EXPECT_EQ(loc.bus, 3);
    EXPECT_EQ(loc.address, 17);
}

TEST_F(SysfsTree, OtherPathsHaveNeither)
{
    for (const char* path : {"/dev/hidraw9", "/dev/ttyUSB0", "fake:bootloader", "/tmp/hidraw3"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(ReadReportDescriptor(path, dir.path()).isEmpty());
        EXPECT_FALSE(UsbLocationOf(path, dir.path()).found);
    }
}

} // namespace
