// The simulated controller without any transport: its registers (preset with the
// calibration points and controller parameters), the machine behind them and the
// Modbus slave that answers requests. Tests drive it directly; SimServer puts it
// on TCP and a pseudo-terminal.
#pragma once

#include <QByteArray>
#include <QString>

#include "sim/simmachine.h"
#include "sim/simpresets.h"
#include "sim/simregisters.h"
#include "sim/simslave.h"

namespace xovsim {

class SimController {
public:
    // Starts with the compiled-in presets and a free piston.
    SimController();

    void ApplyPresets(const ControllerPresets& presets);
    // Reads setup.ini and ControlParam.ini of an installation (or the given files).
    bool LoadPresetFiles(const QString& setupIni, const QString& ctrlParamIni, QString* error);

    // The reply to one request with a good CRC (empty for another slave).
    QByteArray Answer(const QByteArray& request) { return slave_.Answer(request); }

    RegisterFile& Registers() { return regs_; }
    Machine& GetMachine() { return machine_; }

private:
    RegisterFile regs_;
    Machine machine_;
    ModbusSlave slave_;
};

} // namespace xovsim
