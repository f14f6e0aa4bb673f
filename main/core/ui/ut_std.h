// The base dialog of the group workflow (TFrm_std): a dialog whose client panel
// Pnl_std starts a system size or move command from 3-pixel bands at its edges, with
// a size grip at the bottom right and a title strip with a close image. The new-group
// dialogs and their relatives derive from it; they attach the same handling to
// further panels of their own with AttachEdgeHandling.
#pragma once

#include <QDialog>
#include <Qt>

class QLabel;
class QWidget;

// The region of a panel under the mouse: which edge or corner band, the inside
// (move) or nothing.
enum class FrameBand { None, Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// Bands of 3 pixels: x from 0 to 3 is the left band, x from w − 3 the right band,
// likewise for y. `gripCorner` says whether the bottom-right corner is a band of its
// own (the main window) or left to the size grip (the base dialog: None).
FrameBand BandAt(int x, int y, int w, int h, bool gripCorner);
Qt::CursorShape BandCursor(FrameBand band);
// The edges a system size command takes for a band (none for Move and None).
Qt::Edges BandEdges(FrameBand band);

class TFrm_std : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_std(QWidget* parent = nullptr);

    // Lets `panel` size and move the dialog from its edge bands, as Pnl_std does.
    void AttachEdgeHandling(QWidget* panel);

    QWidget* panel1 = nullptr;  // title strip, hidden
    QLabel* LB_title = nullptr;
    QLabel* img_close = nullptr;
    QWidget* Pnl_std = nullptr;  // the client panel
    QLabel* Image2 = nullptr;    // size grip

    // What a press at panel point (x, y) of a w × h panel starts (tests call it).
    FrameBand Pnl_stdMouseDown(int x, int y, int w, int h);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
};
