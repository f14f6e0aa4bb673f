// The frame the library's login and sample dialogs share: a caption without system
// buttons, and the controls on the one tab of a page control.
#pragma once

#include <QDialog>

namespace vo {

inline constexpr Qt::WindowFlags kNoSystemButtons = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// Names the dialog, makes it modal and lays out a page control with one tab; the
// tab's page is returned for the controls. The dialog's layout is a QVBoxLayout,
// so more can follow below the page control.
QWidget* OneTabDialog(QDialog& dialog, const char* name, const QString& caption, const QString& tabCaption);

} // namespace vo
