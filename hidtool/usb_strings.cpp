/*
 * Finds the USB device behind a HID path by bus and address, opens it with libusb and collects its
 * language ids and texts. Descriptor 0 is read first, because its first language is the one the
 * texts are then requested in; without a language no text is requested. Failures up to the opening
 * are returned as a reason, while a failed request after it just leaves entries out. Once libusb
 * has started, each return path has to release the context.
 */
#include "hidtool/usb_strings.h"

#include <libusb.h>

#include "platform/hid/hid_descriptor.h"

namespace {

// A device that lets string requests time out one after another is not asked 255 times.
constexpr int MaxTimeouts = 3;

// Joins the bytes by hand, so the result does not depend on the host's byte order: 0x41 0x00 gives
// "A". An odd last byte is dropped.
QString Utf16Le(const unsigned char* d, int bytes)
{
    QString s;
    for (int i = 0; i + 1 < bytes; i += 2)
        s.append(QChar(char16_t(d[i] | (d[i + 1] << 8))));
    return s;
}

// A string descriptor: bLength, type 3, UTF-16LE text. The length actually read
// counts where the device's own length claims more.
int Descriptor(libusb_device_handle* h, int index, int lang, unsigned char (&buf)[256])
{
    const int n = libusb_get_string_descriptor(h, quint8(index), quint16(lang), buf, sizeof buf);
    // Negative libusb codes pass through so that the caller can recognise timeouts and a removed
    // device; a short or wrongly typed answer counts as empty.
    if (n < 2 || buf[1] != LIBUSB_DT_STRING)
        return n < 0 ? n : 0;
    return std::min<int>(n, buf[0]);
}

} // namespace

UsbStrings ReadUsbStrings(const HidDeviceInfo& info)
{
    UsbStrings out;
    const UsbLocation loc = UsbLocationOf(info.path);
    if (!loc.found) {
        out.reason = QStringLiteral("not a USB device of this machine");
        return out;
    }
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0) {
        out.reason = QStringLiteral("libusb cannot start");
        return out;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(ctx, &list);
    libusb_device_handle* handle = nullptr;
    // This stays the reported error when no list entry matches, since libusb_open is not called
    // then.
    int openError = LIBUSB_ERROR_NO_DEVICE;
    for (ssize_t i = 0; i < count; ++i)
        if (libusb_get_bus_number(list[i]) == loc.bus && libusb_get_device_address(list[i]) == loc.address) {
            openError = libusb_open(list[i], &handle);
            break;
        }
    // Dropping the list's references does not harm an open handle, which holds its own reference
    // to the device.
    if (list)
        libusb_free_device_list(list, 1);
    if (!handle) {
        out.reason = QString::fromLatin1(libusb_strerror(openError));
        libusb_exit(ctx);
        return out;
    }
    unsigned char buf[256];
    // Descriptor 0 holds two-byte language ids after its two header bytes, so a length of 6 means
    // two languages. An error is negative and skips the loop.
    const int n = Descriptor(handle, 0, 0, buf);
    for (int i = 2; i + 1 < n; i += 2)
        out.languages.append(buf[i] | (buf[i + 1] << 8));
    if (!out.languages.isEmpty()) {
        const int lang = out.languages.first();
        int timeouts = 0;
        // An index without text does not end the scan, as string numbers may have gaps. Timeouts
        // add up over the whole scan; a good answer between them does not reset the count.
        for (int index = 1; index <= 255 && timeouts < MaxTimeouts; ++index) {
            const int len = Descriptor(handle, index, lang, buf);
            if (len == LIBUSB_ERROR_TIMEOUT)
                ++timeouts;
            if (len == LIBUSB_ERROR_NO_DEVICE)
                break;
            const QString text = len > 2 ? Utf16Le(buf + 2, len - 2) : QString();
            if (!text.isEmpty())
                out.strings.append({index, text});
        }
    }
    // Set once the device could be opened and asked, even if both lists stayed empty.
    out.available = true;
    libusb_close(handle);
    libusb_exit(ctx);
    return out;
}

QString LanguageText(int langId)
{
    static const QList<QPair<int, const char*>> names = {
        {0x0409, "English (United States)"}, {0x0809, "English (United Kingdom)"},
        {0x0804, "Chinese (PRC)"}, {0x0404, "Chinese (Taiwan)"},
        {0x0407, "German (Germany)"}, {0x040C, "French (France)"},
        {0x0411, "Japanese"}, {0x0412, "Korean"},
    };
    // The number has at least four digits: 0x0409 gives "English (United States) (0409)", an id
    // outside the table just its number.
    const QString number = QString::asprintf("%.4X", unsigned(langId));
    for (const auto& [id, name] : names)
        if (id == langId)
            return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(name), number);
    return number;
}
