// Metal compression (codes 150 and 151, GB/T 7314): the values of one specimen from
// its curves, each with the curve index it is read at, so that the end of a specimen
// can tell whether one of them lies at the edge of a hole in the samples before any
// of them is stored.
#pragma once

#include <optional>
#include <QString>

#include "main/results/tensile_engine.h"
#include "main/results/yield.h"

struct CompressionInputs {
    // The modulus window, percent of the peak stress; either 0 leaves the modulus, the
    // proof and the total compression strengths alone (as they were).
    double line1 = 0, line2 = 0;
    double amplification = 1; // 变形放大倍数
    double proofRate = 0.2;   // 规定非比例压缩率, percent
    double totalRate = 0.5;   // 规定总压缩率, percent
    int loadDigit = 2;
    Single area = 0; // mm²; 0 takes the stress curve's own
    YieldSettings yield;
};

struct CompressionOutcome {
    Single top = 0; // N
    int peak = 0;
    // Every value, with the index it is read at; a value the curve cannot give is
    // not determined.
    ResultList values;
    // The modulus line's two points (0 when none) and its strain at zero stress.
    int modulusFirst = 0, modulusSecond = 0;
    std::optional<Single> kx;
    QString rpText; // the proof strength as the charts mark it, "" when none
};

// The inputs of the selected specimen: the type's settings and its typed rates.
CompressionInputs ReadCompressionInputs(const QString& sampleID);
CompressionOutcome CalcCompressionValues(const TensileCurves& c, const CompressionInputs& in);
