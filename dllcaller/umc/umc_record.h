// The library's side of the remote-control record: the mapping, typed access at the
// shared layout's offsets, and the texts the exports hand out.
#pragma once

#include <cstdint>
#include <string>

namespace umc {

// The record's shared-memory name: KALMORA_REMOTE_RECORD when set, else the default,
// turned into a POSIX object name the way the main program turns it.
std::string PosixRecordName();
// True when the main program runs: the maker of the record this library mapped, or
// else of the one under the record's name, holds the maker's lock. An object that a
// killed program left behind exists all the same, so existence says nothing.
bool ProgramRuns();

// The mapped record, or null. Opening never creates it.
unsigned char* Record();
bool OpenRecord();
void CloseRecord();
// True while the maker of the mapped record runs.
bool RecordAlive();
// The mapped record while its maker runs; null without a record, and null once the
// main program has ended, which is told on standard error once each time it ends.
unsigned char* LiveRecord();

int32_t ReadInt(int offset);
float ReadFloat(int offset);
void WriteInt(int offset, int32_t value);
void WriteFloat(int offset, float value);

// Tells a refused or unreadable value on standard error, once per kind, with why it
// was not taken.
void TellOnce(const char* kind, double value, const std::string& why = "out of range");

// UTF-16 to UTF-8 and GBK to UTF-16.
std::string Utf8(const char16_t* text);
std::u16string FromGbk(const std::string& bytes);

} // namespace umc
