#include "hidtool/ui/quorvel_app.h"

#include "hidtool/fake/fake_bootloader.h"

QuorvelStart ParseQuorvelArgs(const QStringList& args)
{
    QuorvelStart s;
    s.fakeDevice = args.contains(QStringLiteral("--fake-device"));
    return s;
}

std::unique_ptr<QuorvelTool> CreateQuorvelTool(const QuorvelStart& start)
{
    if (!start.fakeDevice)
        return std::make_unique<QuorvelTool>(CreateSystemHidBackend(), &ReadUsbStrings, start.timeScale);
    auto stack = std::make_unique<FakeHidStack>();
    FakeHidStack* s = stack.get();
    FakeBootloader* boot = s->plug(FakeHidStack::BootloaderInfo(), false);
    boot->strings.available = true;
    boot->strings.languages = {0x0409};
    boot->strings.strings = {{1, QStringLiteral("HalvikXovan")}, {3, QStringLiteral("XOV boot loader")}};
    return std::make_unique<QuorvelTool>(std::move(stack),
                                         [s](const HidDeviceInfo& i) { return s->strings(i); }, start.timeScale);
}
