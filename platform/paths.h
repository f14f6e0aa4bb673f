// Where an installation lives and the canonical spelling of its folders and files.
// Code never builds a path from scattered literals: it takes the names from here.
#pragma once

#include <optional>

#include <QString>

namespace plat {

namespace names {
inline constexpr const char* DataBase = "DataBase";
inline constexpr const char* SystemSet = "SystemSet";
inline constexpr const char* Experiments = "Experiments";
inline constexpr const char* Controllers = "Controllers";
inline constexpr const char* ExpParam = "ExpParam";
inline constexpr const char* ExpData = "ExpData";
inline constexpr const char* Bin = "Bin";
inline constexpr const char* Shangchuan = "shangchuan";
inline constexpr const char* Templet = "templet";
inline constexpr const char* SetupIni = "setup.ini";
inline constexpr const char* HomeEnv = "KALMORA_HOME";
inline constexpr const char* TimeScaleEnv = "KALMORA_TIME_SCALE";
} // namespace names

// The pace of the machine the programs of an installation serve, against the
// computer's clock: 1 at a real machine; F when the controller is the simulator run
// at --time-scale F, whose test time passes F times faster than the computer's.
// $KALMORA_TIME_SCALE gives it; the main program reads it once, at its start.
struct TimeScale {
    double scale = 1;
    // Why the text was not taken (the scale is then 1); empty when it was, or when
    // there was none.
    QString error;
};
// The paces a simulator runs at and the programs follow: from ten times slower than
// the computer's clock up to a hundred times faster. Above, the program's sampling
// tick (100 ms of the test) would be less than the millisecond a timer counts; far
// below, a timer's interval no longer fits its counter, and the machine stands still.
inline constexpr double MinTimeScale = 0.1;
inline constexpr double MaxTimeScale = 100;
// The pace a text gives: a number within the bounds, the whole trimmed text; nothing
// when it is none. Both the program and the simulator take a pace only from here.
std::optional<double> TimeScaleValue(const QString& text);
// What a pace must be, for messages: "a number from 0.1 to 100".
QString TimeScaleBoundsText();
// A pace of TimeScaleValue, the whole trimmed text; an empty text is none (1).
TimeScale ParseTimeScale(const QString& text);
// ParseTimeScale of $KALMORA_TIME_SCALE, its error naming the variable.
TimeScale EnvironmentTimeScale();

// The installation folder, ending with "/": $KALMORA_HOME when set, otherwise the
// folder of the running executable.
QString InstallationFolder();
// Joins folder and name with exactly one "/"; folders keep a trailing "/".
QString JoinPath(const QString& folder, const QString& name);
QString WithSlash(const QString& folder);
// Finds `name` inside `folder` without regard to letter case (files that come from
// an imported installation or an operator's choice). `name` may hold sub-folders,
// separated by "/" or "\"; each part is matched in turn. Returns the existing
// path, or folder + name when nothing matches.
QString FindNoCase(const QString& folder, const QString& name);

} // namespace plat
