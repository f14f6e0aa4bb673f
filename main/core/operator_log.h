// The operator log the main window shows in its memo: a buffer of lines with a
// visible flag. Lines are only taken while it is visible.
#pragma once

#include <cstdint>
#include <QObject>
#include <QStringList>

class OperatorLog : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxLines = 1000;

    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    const QStringList& lines() const { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }

    // While visible: empties the buffer when it holds more than MaxLines lines, then
    // appends "T:" + seconds since the previous line ("%.3f") + "_" + text and takes
    // `tickMs` as the time of this line. While hidden nothing happens.
    void AddLine(const QString& text, uint64_t tickMs);
    uint64_t lastTick() const { return lastTick_; }

    void append(const QString& line); // a line as it stands
    void clear();

signals:
    void lineAdded(const QString& line);
    void cleared();

private:
    bool visible_ = false;
    QStringList lines_;
    uint64_t lastTick_ = 0;
};
