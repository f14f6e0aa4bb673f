// Answers one Modbus request against the register file: function 3 reads, function
// 16 writes (the written range is reported so the machine can act on commands);
// anything else gets the Modbus exception a real slave would send.
#pragma once

#include <functional>
#include <QByteArray>

#include "sim/simregisters.h"

namespace xovsim {

class ModbusSlave {
public:
    using WriteHook = std::function<void(int start, int count)>;

    ModbusSlave(RegisterFile& regs, WriteHook onWritten) : regs_(regs), onWritten_(std::move(onWritten)) {}

    // The reply to a request whose CRC has been checked; empty when the request is
    // addressed to another slave.
    QByteArray Answer(const QByteArray& request);

private:
    QByteArray Exception(uint8_t func, uint8_t code) const;
    RegisterFile& regs_;
    WriteHook onWritten_;
};

} // namespace xovsim
