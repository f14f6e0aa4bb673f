// Register writes that must arrive: the saves of calibration points and controller
// parameters queue their writes and then wait until the controller has echoed every
// one of them, instead of sleeping for a time and hoping. A save learns whether its
// values reached the controller, ran out of time, or lost the link on the way.
#pragma once

#include <functional>
#include <QList>
#include <QPair>
#include <QVector>

#include "main/core/records.h"

class ControllerLink;

enum class WriteOutcome { Arrived, TimedOut, LinkLost };

using RegisterWrites = QList<QPair<int, Single>>;

class ControllerWriter {
public:
    virtual ~ControllerWriter() = default;
    // True while the link label shows the link online.
    virtual bool Online() const = 0;
    // Queues the writes in order and waits, with window messages processed, until each
    // has been echoed; an echoed write sets its RegImage element. `progress` gets 0..100.
    // `arrived`, when given, gets one flag per write: true where its echo came, so a
    // save that did not wholly arrive can keep what did and drop what did not.
    virtual WriteOutcome WriteAndWait(const RegisterWrites& writes, const std::function<void(int)>& progress,
                                      QVector<bool>* arrived = nullptr) = 0;
};

// The writer on the program's controller link.
class LinkControllerWriter : public ControllerWriter {
public:
    explicit LinkControllerWriter(ControllerLink& link) : link_(link) {}
    ~LinkControllerWriter() override;
    bool Online() const override;
    WriteOutcome WriteAndWait(const RegisterWrites& writes, const std::function<void(int)>& progress,
                              QVector<bool>* arrived = nullptr) override;

    // Real-time allowance of a batch: a fixed part and a part per write.
    static int AllowanceMs(int writes) { return 3000 + 200 * writes; }

private:
    ControllerLink& link_;
};

// The wait window shown while a save's writes go out.
struct WaitWindowHooks {
    std::function<void(const QString&)> ShowWait;
    std::function<void(int)> SetWaitProgress;
    std::function<void()> HideWait;
};

// The program's writer (set by the composition root); null before.
void SetControllerWriter(ControllerWriter* writer);
ControllerWriter* CurrentControllerWriter();

// The operator's texts of the two failures.
QString WriteOutcomeText(WriteOutcome outcome);
