#!/usr/bin/python3
"""Decodes and builds Modbus RTU frames with pymodbus, an implementation that
shares nothing with the program, so the program's frames are checked by a third party.

  decode_frames.py requests FILE   one hex frame per line -> one decoded line each:
                                   "3 START COUNT", "16 START FLOAT", or "rejected"
  decode_frames.py reply START V.. a read reply (slave 1) carrying the floats V..,
                                   printed as hex
"""
import struct
import sys

from pymodbus.factory import ServerDecoder
from pymodbus.register_read_message import ReadHoldingRegistersResponse
from pymodbus.transaction import ModbusRtuFramer


def decode_requests(path):
    framer = ModbusRtuFramer(ServerDecoder())
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            framer.resetFrame()
            got = []
            framer.processIncomingPacket(bytes.fromhex(line), got.append, unit=1)
            if len(got) != 1:
                print("rejected")
                continue
            msg = got[0]
            if msg.function_code == 3:
                print(f"3 {msg.address} {msg.count}")
            elif msg.function_code == 16 and len(msg.values) == 2:
                raw = struct.pack(">HH", *msg.values)
                print(f"16 {msg.address} {struct.unpack('>f', raw)[0]!r}")
            else:
                print(f"other {msg.function_code}")


def build_reply(values):
    registers = []
    for v in values:
        registers += struct.unpack(">HH", struct.pack(">f", float(v)))
    framer = ModbusRtuFramer(ServerDecoder())
    print(framer.buildPacket(ReadHoldingRegistersResponse(registers, unit=1)).hex().upper())


if __name__ == "__main__":
    if sys.argv[1] == "requests":
        decode_requests(sys.argv[2])
    elif sys.argv[1] == "reply":
        build_reply(sys.argv[2:])
    else:
        sys.exit(2)
