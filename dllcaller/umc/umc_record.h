// The library's side of the remote-control record: the mapping, typed access at the
// shared layout's offsets, and the texts the exports hand out.
#pragma once

#include <cstdint>
#include <string>

namespace umc {

// The record's shared-memory name: KALMORA_REMOTE_RECORD when set, else the default,
// turned into a POSIX object name the way the main program turns it.
std::string PosixRecordName();
// True when the record exists (the main program runs).
bool RecordExists();

// The mapped record, or null. Opening never creates it.
unsigned char* Record();
bool OpenRecord();
void CloseRecord();

int32_t ReadInt(int offset);
float ReadFloat(int offset);
void WriteInt(int offset, int32_t value);
void WriteFloat(int offset, float value);

// Tells a refused or unreadable value on standard error, once per kind.
void TellOnce(const char* kind, double value);

// UTF-16 to UTF-8 and GBK to UTF-16.
std::string Utf8(const char16_t* text);
std::u16string FromGbk(const std::string& bytes);

} // namespace umc
