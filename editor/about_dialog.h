#pragma once
// The window "Über zimWandblatt": the version, the licence and where the data file is, so that
// a user can find the file to back it up or to edit it by hand.

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <string>

namespace zim {

class TAboutDialog : public QDialog {
    Q_OBJECT
public:
    TAboutDialog(const std::string& dataFile, const std::string& homePage, QWidget* parent = nullptr);

    QLabel* la_Version = nullptr;
    QLabel* la_Lizenz = nullptr;
    QLabel* la_Datei = nullptr;
    QPushButton* bb_Schliessen = nullptr;
};

}  // namespace zim
