#!/usr/bin/python3
"""A Modbus client that shares nothing with the simulator: pymodbus with its RTU
framer, over TCP (raw frames, no header) or over a serial device.

  modbus_client.py tcp HOST PORT SCENARIO
  modbus_client.py serial PATH SCENARIO

Scenarios:
  status   read registers 10 to 39 once: "read N v10 v12 ... v38" (the floats) or
           "error KIND" when the reply was refused or never came
  command  float write of 601 to register 28, then of 603, reading 28 back after
           each: "write 28 2", "reg28 601.0", ..., and "moved 0|1" when the position
           code changed while the cylinder went up
"""
import struct
import sys
import time

from pymodbus.constants import Endian
from pymodbus.payload import BinaryPayloadBuilder, BinaryPayloadDecoder
from pymodbus.transaction import ModbusRtuFramer


def connect(argv):
    if argv[1] == "tcp":
        from pymodbus.client.tcp import ModbusTcpClient
        client = ModbusTcpClient(argv[2], port=int(argv[3]), framer=ModbusRtuFramer,
                                 timeout=1, retries=0)  # whole seconds only
        rest = argv[4:]
    else:
        from pymodbus.client.serial import ModbusSerialClient
        client = ModbusSerialClient(port=argv[2], framer=ModbusRtuFramer, baudrate=9600,
                                    timeout=1, retries=0)  # whole seconds only
        rest = argv[3:]
    if not client.connect():
        print("error connect")
        sys.exit(1)
    return client, rest


def floats(registers):
    d = BinaryPayloadDecoder.fromRegisters(registers, byteorder=Endian.Big, wordorder=Endian.Big)
    return [d.decode_32bit_float() for _ in range(len(registers) // 2)]


def read_status(client):
    try:
        r = client.read_holding_registers(10, 30, slave=1)
    except Exception as e:  # a dropped or garbled line surfaces as an exception
        return None, f"error {type(e).__name__}"
    if r.isError():
        return None, f"error {type(r).__name__}"
    return r, "read %d %s" % (len(r.registers), " ".join(repr(v) for v in floats(r.registers)))


def write_float(client, reg, value):
    b = BinaryPayloadBuilder(byteorder=Endian.Big, wordorder=Endian.Big)
    b.add_32bit_float(value)
    w = client.write_registers(reg, b.to_registers(), slave=1)
    if w.isError():
        print(f"error {type(w).__name__}")
        sys.exit(1)
    print(f"write {w.address} {w.count}")


def reg28(client):
    r = client.read_holding_registers(28, 2, slave=1)
    print(f"reg28 {floats(r.registers)[0]!r}")


def main():
    client, rest = connect(sys.argv)
    scenario = rest[0]
    if scenario == "status":
        print(read_status(client)[1])
    elif scenario == "command":
        r, _ = read_status(client)
        start = floats(r.registers)[5]  # register 20: position code
        write_float(client, 28, 601.0)
        reg28(client)
        moved = False
        deadline = time.time() + 10
        while not moved and time.time() < deadline:
            r, _ = read_status(client)
            moved = floats(r.registers)[5] != start
            time.sleep(0.02)
        print(f"moved {int(moved)}")
        write_float(client, 28, 603.0)
        reg28(client)
    client.close()


if __name__ == "__main__":
    main()
