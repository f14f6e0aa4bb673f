// The small dialogs' common parts: a labelled edit on a grid row, the pair of
// buttons at the bottom, and Enter moving from one edit to the next and pressing OK on the
// last (the user dialogs are typed through without the mouse).
#pragma once

#include <functional>
#include <tuple>
#include <utility>
#include <vector>
#include <QString>

class QDialog;
class QGridLayout;
class QLineEdit;
class QPushButton;

// A label in column 0 and an edit named `name` spanning `span` columns from column 1.
QLineEdit* AddFormEdit(QDialog* dlg, QGridLayout* g, const char* name, const QString& label, int row, bool secret,
                       int span);
// Two buttons side by side on grid row `row` from `column`: the first (object name and
// text) and a closing one that rejects the dialog. Neither is a default button, so
// Enter stays with the edits.
std::pair<QPushButton*, QPushButton*> AddDialogButtons(QDialog* dlg, QGridLayout* g, int row, int column,
                                                       const char* firstName, const QString& firstText,
                                                       const char* closeName, const QString& closeText);
// Enter in chain[i] focuses chain[i + 1]; in the last one it calls `onLast`.
void EnterMovesThrough(QDialog* dlg, const std::vector<QLineEdit*>& chain, std::function<void()> onLast);
