/*
 * Builds a QuorvelTool over a fake stack with one boot loader already plugged in.
 */
#include "hidtool/fake/fake_tool.h"

#include "hidtool/fake/fake_bootloader.h"

std::unique_ptr<QuorvelTool> CreateFakeQuorvelTool(double timeScale)
{
    auto stack = std::make_unique<FakeHidStack>();
    // Moving the unique_ptr leaves the stack at its address, so the string lookup below can use
    // this pointer as long as the stack lives.
    FakeHidStack* s = stack.get();
    FakeBootloader* boot = s->plug(FakeHidStack::BootloaderInfo(), false);
    boot->strings.available = true;
    boot->strings.languages = {0x0409};
    boot->strings.strings = {{1, QStringLiteral("HalvikXovan")}, {3, QStringLiteral("XOV boot loader")}};
    return std::make_unique<QuorvelTool>(std::move(stack),
                                         [s](const HidDeviceInfo& i) { return s->strings(i); }, timeScale);
}
