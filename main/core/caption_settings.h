// Window caption, maker name and machine capacity from setup.ini [System].
#pragma once

#include <QString>

// Defaults of [System] Caption and Factory.
QString ProductTitle();
QString MakerName();

// The machine capacity in tonnes written in a caption: the integer between the first
// "(" and the first "吨". 30 when either sign is missing, nothing stands between them
// or it is no integer.
int MachineCapacityFromCaption(const QString& caption);

// Reads [System] Caption, Factory and Level of PathInfo.sSysPath + "setup.ini" into
// CaptionText, MachineCapacityT, FactoryName and LevelValue; returns the window caption.
QString LoadCaptionSettings();

// The caption the system parameters dialog stores: the trimmed text, or the product
// title for an empty text or the word "sys".
QString CheckCaptionText(const QString& caption);
// The maker name the same dialog stores: the trimmed text, or the default maker name
// for an empty text or one of the two reserved words "sys" and "默认" (default).
QString CheckFactoryName(const QString& name);
