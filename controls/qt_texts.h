#pragma once
// Qt's own dialogs and buttons (the colour, font, file and folder dialogs) speak German like
// the rest of the program, whatever language the desktop is set to.

class QCoreApplication;

namespace zim {

// Loads Qt's German translations into the application. False when they are not installed;
// Qt's own texts then stay English.
bool InstallGermanQtTexts(QCoreApplication& app);

}  // namespace zim
