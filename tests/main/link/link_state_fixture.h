// Clean program state for the protocol, calibration and command tests, and a
// recorder of what the link layer shows on the main window.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>

#include "main/core/state.h"
#include "main/link/linkfeedback.h"
#include "main/link/linkruntime.h"
#include "main/link/protocol.h"

class FeedbackRecorder : public LinkFeedback {
public:
    void FunctionLog(const QString& line) override { log.append(line); }
    void ShowBytePanel(const QString& text) override { panel = text; }
    void ReleaseCylinderButtons() override { ++releases; }

    QStringList log;
    QString panel;
    int releases = 0;
};

class LinkStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetLinkState();
        SetLinkFeedback(&feedback);
    }
    void TearDown() override { SetLinkFeedback(nullptr); }

    // The queued frames with their blanks removed, for comparison with literals.
    static QStringList QueuedFrames()
    {
        QStringList out;
        for (const QString& f : CommandQueue)
            out.append(CompactFrameText(f));
        return out;
    }
    static QString Hex(const char* spaced) { return CompactFrameText(QString::fromLatin1(spaced)); }

    FeedbackRecorder feedback;
};
