// Development program: the download tool's window over the simulated boot loader, to
// try the tool without a controller. Built beside xovsim, not into the installation.
#include <QApplication>

#include "hidtool/fake/fake_tool.h"
#include "hidtool/ui/quorvel_app.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::unique_ptr<QuorvelTool> tool = CreateFakeQuorvelTool();
    return RunQuorvelWindow(*tool);
}
