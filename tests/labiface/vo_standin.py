#!/usr/bin/env python3
"""A stand-in for the laboratory's receiving software, for tests of VoInterface.

It listens on two ephemeral loopback ports (command and upload), writes them into
the given VoInterface.ini, prints "READY <command port> <upload port>" and answers
as a JSON script says. Every byte it receives is recorded:

  RECORD/command-N.bin   all bytes of the N-th command connection (appended live)
  RECORD/upload-N.bin    all bytes of the N-th upload connection (appears complete,
                         once the sender has closed it)
  RECORD/events.txt      one line per connection and request

Script (all keys optional):
  {
    "command_connect": "accept" | "refuse" | "silent",
    "upload_connect": "accept" | "refuse",
    "yqxh": "ABC",                  # also written into the settings file
    "replies": [ACTION, ...]        # one per request on the command link, in order
  }
ACTION:
  {"login": 1, "message": "text"}                  0x02 + LoginReply
  {"instrument": "ABC", "flag": "BACK_Y"}          0x06 + InstrumentReply
  {"samples": [SAMPLE, ...], "count": N}           0x04 + SampleList (count defaults
                                                   to the number of samples)
  {"raw": "07"}                                    these bytes (hex)
  {"silence": true}                                no answer, connection kept
 with, on any of the first four: "truncate": N (send only the first N bytes),
 "after": "silence" | "close" (what follows the answer; default: go on),
 "tail": "hex" (these bytes follow the answer, in the same write, or
 "tail_after_ms": N milliseconds later).
SAMPLE: {"XMBH": .., "QDDJ": .., "GGXH": .., "WTRQ": .., "YPSL": n}; a text is GBK
 encoded and NUL-terminated in its field, or {"hex": ".."} fills the field with
 exactly those bytes (no terminator when they fill it).
Requests after the last action get no answer. The process ends when its standard
input closes.
"""

import argparse
import json
import os
import socket
import struct
import sys
import threading

REQUEST_SIZES = {0x01: 40, 0x03: 88, 0x05: 20}
SAMPLE_FIELDS = [("XMBH", 20), ("QDDJ", 20), ("GGXH", 30), ("WTRQ", 14)]


def field(value, width):
    if isinstance(value, dict):
        data = bytes.fromhex(value["hex"])
    else:
        data = str(value).encode("gbk") + b"\0"
    return data[:width].ljust(width, b"\0")


def build(action):
    if "login" in action:
        return bytes([0x02, 1 if action["login"] else 0]) + field(action.get("message", ""), 80)
    if "instrument" in action:
        return bytes([0x06]) + field(action["instrument"], 11) + field(action.get("flag", ""), 11)
    if "samples" in action:
        samples = action["samples"]
        out = struct.pack("<i", action.get("count", len(samples)))
        for i in range(100):
            s = samples[i] if i < len(samples) else {}
            for name, width in SAMPLE_FIELDS:
                out += field(s.get(name, ""), width)
            out += struct.pack("<i", s.get("YPSL", 0))
        return bytes([0x04]) + out
    if "raw" in action:
        return bytes.fromhex(action["raw"])
    return b""


class StandIn:
    def __init__(self, script, record):
        self.script = script
        self.record = record
        self.replies = list(script.get("replies", []))
        self.lock = threading.Lock()
        self.counts = {"command": 0, "upload": 0}
        self.keep = []  # sockets kept open on purpose (silence, filled queue)

    def event(self, text):
        with self.lock:
            with open(os.path.join(self.record, "events.txt"), "a") as f:
                f.write(text + "\n")

    def next_number(self, link):
        with self.lock:
            self.counts[link] += 1
            return self.counts[link]

    def listener(self, mode):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(("127.0.0.1", 0))
        if mode == "silent":
            # A full accept queue: the kernel drops further handshakes, so a client's
            # connect neither succeeds nor fails.
            s.listen(0)
            filler = socket.create_connection(s.getsockname())
            self.keep.append(filler)
        else:
            s.listen(8)
        return s

    def serve_command(self, conn, n):
        path = os.path.join(self.record, "command-%d.bin" % n)
        open(path, "wb").close()
        while True:
            head = self.recv_exact(conn, 1, path)
            if not head:
                self.event("command %d closed" % n)
                return
            size = REQUEST_SIZES.get(head[0])
            if size is None:
                self.event("command %d unknown %02x" % (n, head[0]))
                conn.close()
                return
            body = self.recv_exact(conn, size, path)
            if body is None:
                self.event("command %d closed" % n)
                return
            self.event("command %d request %02x" % (n, head[0]))
            with self.lock:
                action = self.replies.pop(0) if self.replies else {"silence": True}
            if action.get("silence"):
                continue
            reply = build(action)
            if "truncate" in action:
                reply = reply[: action["truncate"]]
            tail = bytes.fromhex(action.get("tail", ""))
            if tail and "tail_after_ms" not in action:
                reply += tail
                tail = b""
            conn.sendall(reply)
            if tail:
                threading.Timer(action["tail_after_ms"] / 1000.0, self.send_late, args=(conn, tail, n)).start()
            after = action.get("after")
            if after == "close":
                conn.close()
                self.event("command %d closed by stand-in" % n)
                return
            if after == "silence":
                with self.lock:
                    self.replies = []

    def send_late(self, conn, data, n):
        try:
            conn.sendall(data)
            self.event("command %d tail sent" % n)
        except OSError:
            self.event("command %d tail not sent" % n)

    @staticmethod
    def recv_exact(conn, size, path):
        data = b""
        while len(data) < size:
            try:
                chunk = conn.recv(size - len(data))
            except OSError:
                chunk = b""
            if not chunk:
                return None
            data += chunk
            with open(path, "ab") as f:
                f.write(chunk)
        return data

    def serve_upload(self, conn, n):
        data = b""
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
        conn.close()
        part = os.path.join(self.record, "upload-%d.part" % n)
        with open(part, "wb") as f:
            f.write(data)
        os.replace(part, os.path.join(self.record, "upload-%d.bin" % n))
        self.event("upload %d %d" % (n, len(data)))

    def accept_loop(self, sock, link):
        while True:
            conn, _ = sock.accept()
            n = self.next_number(link)
            self.event("%s %d connected" % (link, n))
            target = self.serve_command if link == "command" else self.serve_upload
            threading.Thread(target=target, args=(conn, n), daemon=True).start()


def write_ini(path, command_port, upload_port, yqxh):
    lines = ["[CONNECT]", "ReceiveHost=127.0.0.1", "ReceivePort1=%d" % upload_port,
             "ReceivePort2=%d" % command_port]
    if yqxh is not None:
        lines.append("YQXH=%s" % yqxh)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ini", required=True)
    ap.add_argument("--record", required=True)
    ap.add_argument("--script", required=True)
    args = ap.parse_args()
    with open(args.script, encoding="utf-8") as f:
        script = json.load(f)
    os.makedirs(args.record, exist_ok=True)
    standin = StandIn(script, args.record)

    command = standin.listener(script.get("command_connect", "accept"))
    upload = standin.listener("accept")
    command_port = command.getsockname()[1]
    upload_port = upload.getsockname()[1]
    # A refusing link: the port is known but nothing listens there any more.
    if script.get("command_connect") == "refuse":
        command.close()
    elif script.get("command_connect", "accept") == "accept":
        threading.Thread(target=standin.accept_loop, args=(command, "command"), daemon=True).start()
    if script.get("upload_connect") == "refuse":
        upload.close()
    else:
        threading.Thread(target=standin.accept_loop, args=(upload, "upload"), daemon=True).start()

    write_ini(args.ini, command_port, upload_port, script.get("yqxh"))
    print("READY %d %d" % (command_port, upload_port), flush=True)
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
