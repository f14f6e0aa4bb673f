// Program entry of the USB HID download tool.
#include <QApplication>

#include "hidtool/ui/quorvel_app.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::unique_ptr<QuorvelTool> tool = CreateQuorvelTool();
    return RunQuorvelWindow(*tool);
}
