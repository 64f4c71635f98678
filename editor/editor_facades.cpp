/*
 * Implements the dialog facades and the standard entry dialogs. The real facades open a Qt file
 * dialog and return the chosen file, or an empty text on cancel. The scripted ones count their
 * calls, remember the folder or proposed name they were given, and return the answer set in
 * advance. The standard entry dialogs forward each New/Edit call to the program's shared dialog
 * instance; birthdays reuse the appointment dialog after a change of caption.
 */
#include "editor/editor_facades.h"

#include <QFileDialog>

#include "editor/entry_dialogs.h"
#include "editor/multi_dialog.h"
#include "editor/picture_dialog.h"
#include "navigator/navigator_window.h"

namespace zim {

QString PictureFileFilter() {
    return QStringLiteral(
        "Alle Bilder (*.bmp *.jpg *.jpeg *.png *.BMP *.JPG *.JPEG *.PNG);;"
        "Bitmaps (*.bmp *.BMP);;JPEG-Bilder (*.jpg *.jpeg *.JPG *.JPEG);;PNG-Bilder (*.png *.PNG);;"
        "Alle Dateien (*)");
}

QString PictureDialogFacade::GetOpenPicture(QWidget* parent, const QString& folder) {
    const std::unique_ptr<QFileDialog> dialog = MakePictureDialog(parent, folder);
    // A dialog that is accepted with no selected file also counts as a cancel and yields an empty
    // text.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().first();
}

QString ScriptedPictureDialog::GetOpenPicture(QWidget*, const QString& folder) {
    ++calls;
    lastFolder = folder;
    // With no answer set, or after SetAnswer(nullopt), each call returns an empty text, which
    // stands for cancel.
    return answer_.value_or(QString());
}

QString SaveFileDialogFacade::GetSaveFileName(QWidget* parent, const QString& caption,
                                              const QString& proposed, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QString ScriptedSaveFileDialog::GetSaveFileName(QWidget*, const QString&, const QString& proposed,
                                                const QString&) {
    ++calls;
    lastProposed = proposed;
    return answer_.value_or(QString());
}

namespace {

class StandardEntryDialogs : public TEntryDialogs {
public:
    bool NewTermin(TTerminRecord& r) override { return termin(false)->NewEntry(r); }
    bool EditTermin(TTerminRecord& r) override { return termin(false)->EditEntry(r); }
    bool NewGeburtstag(TTerminRecord& r) override { return termin(true)->NewEntry(r); }
    bool EditGeburtstag(TTerminRecord& r) override { return termin(true)->EditEntry(r); }
    bool NewVonBis(TVonBisRecord& r) override { return am_VonBis()->NewEntry(r); }
    bool EditVonBis(TVonBisRecord& r) override { return am_VonBis()->EditEntry(r); }
    bool NewZyklisch(TZyklischRecord& r) override { return am_Zyklisch()->NewEntry(r); }
    bool EditZyklisch(TZyklischRecord& r) override { return am_Zyklisch()->EditEntry(r); }
    bool NewMulti(TMultiRecord& r, TBundesLand state) override { return am_Multi()->NewEntry(r, state); }
    bool EditMulti(TMultiRecord& r, TBundesLand state) override { return am_Multi()->EditEntry(r, state); }

private:
    // The appointment dialog is one shared instance, so the caption is set on every call;
    // otherwise a birthday caption would stay for the next plain appointment.
    static Tam_Termin* termin(bool birthday) {
        Tam_Termin* dialog = am_Termin();
        dialog->SetBirthday(birthday);
        return dialog;
    }
};

}  // namespace

std::unique_ptr<TEntryDialogs> MakeStandardEntryDialogs() {
    return std::make_unique<StandardEntryDialogs>();
}

void ShowNavigatorModal() {
    NavigatorWindow()->exec();
}

}  // namespace zim
