// The calibration points and controller parameters the simulated controller starts
// with. They come from the starter installation's files (setup.ini for the points,
// ControlParam.ini for the parameters and their registers), so that a program
// connecting to a fresh simulator finds its own copies and the controller's equal.
// Copies of both files are compiled in; --home or --setup/--ctrlparam read others.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "sim/simregisters.h"

namespace xovsim {

// A small INI reader: section and key names without regard to case, first match
// wins, values trimmed, ";" comment lines, UTF-8 with or without BOM.
class IniText {
public:
    explicit IniText(const QByteArray& utf8);
    QString Value(const QString& section, const QString& key, const QString& def = QString()) const;
    QStringList Keys(const QString& section) const;
    bool HasSection(const QString& section) const;

private:
    struct Entry { QString key; QString value; };
    QMap<QString, QList<Entry>> sections_; // lower-case section name -> entries in file order
};

struct CalibChannelPreset {
    float set[15] = {};
    float code[15] = {};
};

struct ParamPreset {
    QString name;
    int reg = 0;   // register number
    float value = 0;
};

struct ControllerPresets {
    CalibChannelPreset channels[4]; // load, position, extensometer 1, extensometer 2
    QList<ParamPreset> params;
};

// The setup.ini sections of the four channels, in channel order.
extern const char* const kCalibSetSections[4];
extern const char* const kCalibCodeSections[4];
// Register of point 1's set value and code per channel (point i is 2(i - 1) on).
extern const int kCalibSetRegs[4];
extern const int kCalibCodeRegs[4];

// Reads the points from setup.ini text and the parameters from ControlParam.ini text:
// every parameter of the four channel sections that [CtrlParamList] gives a register.
// Returns false with *error set when a value is not a number.
bool ParsePresets(const QByteArray& setupIni, const QByteArray& ctrlParamIni, ControllerPresets* out,
                  QString* error);
// The compiled-in copies of the starter installation's files.
QByteArray BuiltInSetupIni();
QByteArray BuiltInControlParamIni();
ControllerPresets BuiltInPresets();

void ApplyPresets(const ControllerPresets& presets, RegisterFile& regs);

} // namespace xovsim
