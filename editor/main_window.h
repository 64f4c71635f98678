#pragma once
// The editor's main window: the five entry lists, the countdown, the note and the options on
// the tabs of one page control, kept in the data file; the toolbar ends the program, previews
// the wallpaper, opens the navigator and prints.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <string>

#include "controls/color_button.h"
#include "controls/date_edit.h"
#include "controls/file_edit.h"
#include "controls/font_button.h"
#include "controls/form.h"
#include "controls/key_combo_box.h"
#include "controls/radio_group.h"
#include "core/data_merge.h"
#include "core/day_record.h"
#include "core/design.h"
#include "core/federal_states.h"
#include "core/fonts.h"
#include "editor/editor_facades.h"
#include "editor/entry_lists.h"
#include "editor/options_pages.h"
#include "zim_version.h"

class QSessionManager;
class QTimer;
class QToolBar;

namespace zim {

class IniFile;
class Tam_Design;
class Tam_DruckKalender;

// The program's version in the window caption.
inline constexpr const char* kEditorCaption = "zimWandblatt " ZIM_VERSION " ";
// The caption: kEditorCaption and the home page, or without its closing blank when none is known.
QString EditorCaption(const std::string& homePage);
// The part of the single-instance lock name before the application title.
inline constexpr const char* kMutexPrefix = "Data_Service_Quirnau";

class Tam_Main : public Tak_MainForm {
    Q_OBJECT
public:
    // Runs the creation step: builds the window, opens the data file and loads it.
    explicit Tam_Main(QWidget* parent = nullptr);
    ~Tam_Main() override;

    // Fills the lists, the note and the option controls from the data file.
    void LoadData();
    // Writes lists, note and options to the data file and saves it; throws IniWriteError
    // (the window then stays modified). When the file changed since it was loaded, the
    // editor's own changes are merged into the file as it is now (core/data_merge.h): what
    // others wrote stays, a row changed on both sides is asked about (all such rows in one
    // question), and the window then shows the merged file.
    void SaveData();
    // How the data file on disk differs from the state last loaded or saved by the editor.
    enum class OutsideChange { None, OtherKeys, Entries };
    OutsideChange DataFileChangedOutside() const;
    // Run when the window is activated, once per outside change: an unchanged window loads
    // the file again; a changed one whose entry or note sections were changed outside saves
    // at once, merged as SaveData() merges.
    void CheckDataFileAfterActivation();
    bool Modified() const { return modified_; }
    void SetModified(bool value);
    void UpdateEntryActions();
    void ShowEntryCount();
    // Produces and installs the wallpaper from the data file as saved.
    void ProduceWallpaper(bool withEntries);
    // The day-fill of the "Vorschau": the editor's data file and the selected state (SN when
    // none or an unknown one is selected).
    void FillDay(TKalenderTagRecord& day);
    // The state handed to the multi-date dialog: NW when none or an unknown one is selected.
    TBundesLand MultiDialogState() const;

    IniFile& DataFile() const { return *ini_; }
    // The countdown, note, options and picture tabs with their controls.
    OptionsPages& Options() const { return *options_; }
    QString EntryCountText() const;
    QString HintText() const;

    // Test seams; nullptr restores the program's own dialogs.
    void SetEntryDialogs(TEntryDialogs* dialogs) { dialogs_ = dialogs; }
    void SetPictureDialog(PictureDialogFacade* facade) { pictureDialog_ = facade; }
    void SetFontDialog(FontDialogFacade* facade) { fontDialog_ = facade; }
    void SetNavigatorRunner(std::function<void()> runner) { navigatorRunner_ = std::move(runner); }

    // The calendar printing dialog, created at its first use and kept with the window.
    Tam_DruckKalender* DruckKalender();

    // "Design an Hintergrundbilder anpassen": the design dialog, created at its first use and
    // kept with the window. A saved design marks the window changed, so that closing it
    // produces the wallpaper again.
    void ax_DesignVExecute();
    // The picture that the design dialog's "Desktop" writes: the output folder of the options
    // followed by "zimWandblatt.bmp".
    std::string DesignOutputPicture() const;
    // Test seam: runs instead of the design dialog with the output picture and returns
    // whether a design was saved; nullptr restores the dialog.
    void SetDesignDialogRunner(std::function<bool(const std::string&)> runner) {
        designRunner_ = std::move(runner);
    }

    // Saves and produces when modified; the work of closing and of the end of the session.
    // Returns false when the changes could not be saved and the user wants to stay. Without
    // mayAsk nothing is asked: rows changed on both sides keep both versions.
    bool FinishWork(bool mayAsk);
    // The session ends without the window being closed (SIGTERM, SIGHUP): saves as closing
    // does, asking nothing, and ends the program.
    void EndSession();

    // The unsaved changes of an editor that ended without saving (the display connection
    // lost, a crash): when a copy for this data file exists, asks whether to take them back;
    // "Ja" merges them into the file as a save would and produces the wallpaper, "Nein"
    // drops the copy. Returns whether changes were taken back. The copy is written after each
    // change and removed by each save (editor/recovery_copy.h).
    bool OfferRecoveryCopy();

    // "Import" on the tabs "Termine" and "Zeitraum": the import dialog, then the events of the
    // chosen file into the list; the status bar tells what came of it.
    void ax_ImportTermineExecute();
    void ax_ImportZeitraumExecute();

    // The main window's controls, named as in the form.
    QTabWidget* pc = nullptr;
    TzimEntryListView* lvt = nullptr;
    TzimEntryListView* lvg = nullptr;
    TzimEntryListView* lvz = nullptr;
    TzimEntryListView* lvy = nullptr;
    TzimEntryListView* lvm = nullptr;

    QAction* ax_Ende = nullptr;
    QAction* ax_Vorschau = nullptr;
    QAction* ax_Navigator = nullptr;
    QAction* ax_Druck = nullptr;
    QAction* ax_DesignVorschau = nullptr;
    QAction* ax_TNeu = nullptr;
    QAction* ax_TEdit = nullptr;
    QAction* ax_TDel = nullptr;
    QAction* ax_GNeu = nullptr;
    QAction* ax_GEdit = nullptr;
    QAction* ax_GDel = nullptr;
    QAction* ax_ZNeu = nullptr;
    QAction* ax_ZEdit = nullptr;
    QAction* ax_ZDel = nullptr;
    QAction* ax_YNeu = nullptr;
    QAction* ax_YEdit = nullptr;
    QAction* ax_YDel = nullptr;
    QAction* ax_MNeu = nullptr;
    QAction* ax_MEdit = nullptr;
    QAction* ax_MDel = nullptr;
    QAction* ax_ImportTermine = nullptr;
    QAction* ax_ImportZeitraum = nullptr;
    QAction* ax_Grafik = nullptr;
    QAction* ax_DesignV = nullptr;
    QAction* ax_GrafikUR = nullptr;
    // "Über": version, licence and the data file (F1).
    QAction* ax_Info = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct ListTab;

    void createActions();
    void createToolBar();
    void createListTabs();
    QWidget* createListTab(TzimEntryListView* list, const std::vector<QAction*>& actions);
    void createStatusBar();

    // The active tab's list, or nullptr.
    TzimEntryListView* activeList() const;
    // Runs an action's work; a failure is shown in the error box, a silent abort ends quietly.
    void guarded(const std::function<void()>& work);

    void newEntry(TEntryKind kind);
    void editEntry(TEntryKind kind);
    void deleteEntries(TEntryKind kind);
    void showEntry(TzimEntryListView* list, int row);
    void showAbout();
    TzimEntryListView* listOf(TEntryKind kind) const;
    TEntryDialogs& dialogs();

    void preview(bool withEntries);
    void runNavigator();
    void importICS(TEntryKind kind, const QString& fileName);
    void loadPicture();
    void pictureBottomRight();
    void pickCountdownFont();
    void changed();
    void setHint(const QString& text);
    // A result (of an import) that the hints leave standing until the next click or key press.
    void showResult(const QString& text);
    void sessionCommitData(QSessionManager& manager);
    void aboutToQuit();

    // What stat() tells of the data file: whether it may have changed since it was looked at.
    struct FileStamp {
        bool exists = false;
        unsigned long long device = 0, inode = 0, size = 0;
        long long modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp StampOf(const std::string& path);
    void saveData(bool mayAsk);
    void reloadData();
    void rememberFileState(const FileStamp& stamp);
    // What the window holds, as it would write it.
    TEntryLines windowLines() const;
    TKeyValues windowOptions() const;
    void rememberBase(TEntryLines lines);
    TConflictChoice decideConflicts(const std::vector<TRowConflict>& conflicts, bool mayAsk);
    void scheduleRecoveryCopy();
    void writeRecoveryCopy();
    void dropRecoveryCopy();

    std::unique_ptr<IniFile> ini_;
    // The data file as last loaded or saved: its text, and its rows and option keys as the
    // base of a merge with changes made outside.
    std::string loadedText_;
    TDataFileBase base_;
    // Writes the recovery copy shortly after a change; several changes in a row make one write.
    QTimer* recoveryTimer_ = nullptr;
    bool recoveryFailureReported_ = false;
    // The stamp the last activation looked at, so that one outside change is offered once.
    FileStamp seenStamp_;
    bool checkingActivation_ = false;
    bool modified_ = false;
    bool closing_ = false;
    bool finishing_ = false;
    QLabel* panelCount_ = nullptr;
    QLabel* panelHint_ = nullptr;
    bool resultShown_ = false;
    QToolBar* mainToolBar_ = nullptr;
    OptionsPages* options_ = nullptr;

    TEntryDialogs* dialogs_ = nullptr;
    std::unique_ptr<TEntryDialogs> standardDialogs_;
    PictureDialogFacade* pictureDialog_ = nullptr;
    FontDialogFacade* fontDialog_ = nullptr;
    std::function<void()> navigatorRunner_;
    Tam_DruckKalender* druckKalender_ = nullptr;
    Tam_Design* design_ = nullptr;
    std::function<bool(const std::string&)> designRunner_;
    // The values of imported rows, kept from one import to the next.
    TTerminRecord importTermin_;
    TVonBisRecord importVonBis_;
};

}  // namespace zim
