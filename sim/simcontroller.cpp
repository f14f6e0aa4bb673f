/*
 * Ties the registers, the machine and the Modbus slave together, and fills the registers from
 * built-in or file presets.
 */
#include "sim/simcontroller.h"

#include <QFile>

namespace xovsim {

// The slave reports written registers to the machine through the callback.
SimController::SimController()
    : machine_(regs_), slave_(regs_, [this](int start, int count) { machine_.OnWritten(start, count); })
{
    ApplyPresets(BuiltInPresets());
}

void SimController::ApplyPresets(const ControllerPresets& presets)
{
    xovsim::ApplyPresets(presets, regs_);
    // Presets bypass the slave and its callback, so the machine is told of these two registers
    // here.
    machine_.OnWritten(regs::ExtnInUse, 2);
}

bool SimController::LoadPresetFiles(const QString& setupIni, const QString& ctrlParamIni, QString* error)
{
    auto read = [&](const QString& path, QByteArray* out) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read %1").arg(path);
            return false;
        }
        *out = f.readAll();
        return true;
    };
    QByteArray setup, ctrl;
    if (!read(setupIni, &setup) || !read(ctrlParamIni, &ctrl))
        return false;
    // Parsed into a local first: a failure leaves the registers unchanged.
    ControllerPresets p;
    if (!ParsePresets(setup, ctrl, &p, error))
        return false;
    ApplyPresets(p);
    return true;
}

} // namespace xovsim
