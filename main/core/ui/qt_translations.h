// The dialogs Qt draws itself (print, page set-up, file choosers, the buttons of
// message boxes) speak Chinese like the rest of the program, whatever the language
// of the desktop: Qt's own translations, from the system's Qt translation folder.
#pragma once

// Loads Qt's Chinese catalogue once per process; false when it is not installed
// (the dialogs then stay in English).
bool InstallQtTranslations();
