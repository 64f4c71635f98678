#pragma once
// What the main window opens modally, behind small interfaces: tests hand in answers in
// advance, so no test waits on a modal window.

#include <QString>

#include <memory>
#include <optional>

#include "core/entries.h"
#include "core/federal_states.h"

class QWidget;

namespace zim {

// The picture open dialog of "Laden ...", with a preview of the selected picture.
class PictureDialogFacade {
public:
    virtual ~PictureDialogFacade() = default;
    // Opens in `folder` with an empty file name. The chosen file, or an empty text when the
    // user cancelled.
    virtual QString GetOpenPicture(QWidget* parent, const QString& folder);
};

class ScriptedPictureDialog : public PictureDialogFacade {
public:
    // The answer of the next calls; nullopt means cancel.
    void SetAnswer(std::optional<QString> answer) { answer_ = std::move(answer); }
    QString GetOpenPicture(QWidget* parent, const QString& folder) override;

    int calls = 0;
    QString lastFolder;

private:
    std::optional<QString> answer_;
};

// The file types offered by the picture dialog.
QString PictureFileFilter();

// The save dialog of "PDF speichern...".
class SaveFileDialogFacade {
public:
    virtual ~SaveFileDialogFacade() = default;
    // The chosen file, or an empty text when the user cancelled.
    virtual QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                    const QString& filter);
};

class ScriptedSaveFileDialog : public SaveFileDialogFacade {
public:
    // The answer of the next calls; nullopt means cancel.
    void SetAnswer(std::optional<QString> answer) { answer_ = std::move(answer); }
    QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                            const QString& filter) override;

    int calls = 0;
    QString lastProposed;

private:
    std::optional<QString> answer_;
};

// The entry dialogs, each returning true when the user saved. New... initialises the record
// for a new entry itself; Edit... shows the record it is given.
class TEntryDialogs {
public:
    virtual ~TEntryDialogs() = default;
    // One-off appointments and birthdays share the appointment dialog.
    virtual bool NewTermin(TTerminRecord& r) = 0;
    virtual bool EditTermin(TTerminRecord& r) = 0;
    // Birthdays and anniversaries: the appointment dialog under their own caption.
    virtual bool NewGeburtstag(TTerminRecord& r) { return NewTermin(r); }
    virtual bool EditGeburtstag(TTerminRecord& r) { return EditTermin(r); }
    virtual bool NewVonBis(TVonBisRecord& r) = 0;
    virtual bool EditVonBis(TVonBisRecord& r) = 0;
    virtual bool NewZyklisch(TZyklischRecord& r) = 0;
    virtual bool EditZyklisch(TZyklischRecord& r) = 0;
    virtual bool NewMulti(TMultiRecord& r, TBundesLand state) = 0;
    virtual bool EditMulti(TMultiRecord& r, TBundesLand state) = 0;
};

// The program's own dialogs (created at first use, kept until the program ends).
std::unique_ptr<TEntryDialogs> MakeStandardEntryDialogs();

// Shows the navigator window modally (created at first use and reused).
void ShowNavigatorModal();

}  // namespace zim
