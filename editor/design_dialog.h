#pragma once
// The design dialog: every background picture of the picture folder gets a design of its own
// (colours, positions, cell geometry, countdown font, entry-kind colours, day pictures),
// written into the picture's design file beside the data file. A preview painted by the
// dialog's own producer with sample entries shows each change at once.

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QListWidget>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "controls/color_button.h"
#include "controls/form.h"
#include "controls/group_box.h"
#include "controls/radio_group.h"
#include "core/colors.h"
#include "core/day_record.h"
#include "editor/design_colors.h"

namespace zim {

class FontDialogFacade;
class TzimFontPanel;
class TzimImage;
class TzimWandblattIni;

// The sample entries of the page "Terminfarben": one of each kind, T, G, Z, Y, M.
inline constexpr const char* kSampleTexts = "Zahnarzt;48 Emko;Ferien;Gelber Sack;Gemeinderat;";
inline constexpr const char* kSampleKinds = "T;G;Z;Y;M;";
// The countdown sample of every other page.
inline constexpr const char* kSampleCountdown = "99";
inline constexpr const char* kDesignQuestion = "Wollen Sie die Änderungen speichern?";
inline constexpr const char* kShowingCaption = "Dieses Bild wird angezeigt am: ";
// Margin of the fitted preview inside its scroll box.
inline constexpr int kPreviewMargin = 5;

class Tam_Design : public Tak_Form, public DesignColorButtons {
    Q_OBJECT
public:
    // Creates the preview bitmap and the producer on the data file, fills the picture list
    // and shows the page "Wallpaper".
    explicit Tam_Design(QWidget* parent = nullptr);
    ~Tam_Design() override;

    // Shows the dialog modally and maximised; true when a design has been saved since the
    // dialog was created.
    bool Open(const std::string& outputPicture);
    // The BMP file that "Desktop" writes.
    void SetOutputPicture(const std::string& path) { outputPicture_ = path; }
    const std::string& OutputPicture() const { return outputPicture_; }

    // Runs once, when the dialog is shown for the first time: selects today's picture.
    void FirstActivate();
    // Asks about unsaved changes, then loads the picture's design into the controls and
    // refreshes the preview. An index outside the list leaves no picture selected.
    void SelectPicture(int index);
    // Paints the preview now.
    void RefreshPreview();
    // A change asks for a refresh; changes in quick succession share one.
    void RequestPreview();
    bool PreviewPending() const { return previewTimer_.isActive(); }
    // Runs a requested refresh now instead of when the timer fires.
    void FlushPreview();
    // Writes the design into the current design file; nothing without a picture. A file that
    // cannot be written throws IniWriteError and leaves the dialog modified.
    void Save();

    bool Modified() const { return modified_; }
    bool Saved() const { return saved_; }
    int CurrentIndex() const { return currentIndex_; }
    const std::string& CurrentPicture() const { return currentPicture_; }
    const std::string& CurrentDesignFile() const { return currentDesignFile_; }
    const QImage& PreviewBitmap() const { return bitmap_; }
    // The colour picked from the preview.
    TColor UserColor() const { return userColor_; }
    TzimWandblattIni& Producer() { return *producer_; }
    // The sample fill of the preview's days, by the page shown.
    void FillSampleDay(TKalenderTagRecord& day) const;

    // Test seam; nullptr restores the program's font dialog.
    void SetFontDialog(FontDialogFacade* facade) { fontDialog_ = facade; }

    QTabWidget* pc = nullptr;
    QWidget* ts_Wallpaper = nullptr;
    QWidget* ts_Farben = nullptr;
    QWidget* ts_Position = nullptr;
    QWidget* ts_Terminfarben = nullptr;
    QListWidget* lb = nullptr;

    // bb_FarbeSA to bb_FarbeTransparent and bb_NotizHG are those of DesignColorButtons.
    TzimColorButton* bb_CountdownFarbe = nullptr;
    QFrame* pa_UserColor = nullptr;
    QCheckBox* cx_TagesHintergrundbild = nullptr;

    QSpinBox* ed_GrafikX = nullptr;
    QSpinBox* ed_GrafikY = nullptr;
    QSpinBox* ed_NotizX = nullptr;
    QSpinBox* ed_NotizY = nullptr;
    TzimFontPanel* pa_Countdown = nullptr;
    QSpinBox* ed_XOffset = nullptr;
    QSpinBox* ed_YOffset = nullptr;
    QSpinBox* ed_TagBreite = nullptr;
    QSpinBox* ed_TagHoehe = nullptr;
    QSpinBox* ed_TagRand = nullptr;
    TzimRadioGroup* rg_TerminAusrichtung = nullptr;

    Tzim_Groupbox* gb_TerminDesign = nullptr;
    TzimColorButton* bb_FarbeTerminTVG = nullptr;
    TzimColorButton* bb_FarbeTerminTHG = nullptr;
    TzimColorButton* bb_FarbeTerminGVG = nullptr;
    TzimColorButton* bb_FarbeTerminGHG = nullptr;
    TzimColorButton* bb_FarbeTerminZVG = nullptr;
    TzimColorButton* bb_FarbeTerminZHG = nullptr;
    TzimColorButton* bb_FarbeTerminYVG = nullptr;
    TzimColorButton* bb_FarbeTerminYHG = nullptr;
    TzimColorButton* bb_FarbeTerminMVG = nullptr;
    TzimColorButton* bb_FarbeTerminMHG = nullptr;

    QCheckBox* cx_Stretch = nullptr;
    QAction* ax_Speichern = nullptr;
    QAction* ax_Vorschau = nullptr;
    QAction* ax_Desktop = nullptr;
    QAction* ax_Beenden = nullptr;
    QAction* ax_AlleFarben = nullptr;

    QScrollArea* sb_Preview = nullptr;
    TzimImage* im_Preview = nullptr;

public slots:
    // "Beenden": saves pending changes without asking, then closes.
    void Beenden();
    // "Desktop": the preview as it is becomes the wallpaper; the editor gets out of the way.
    void Desktop();
    // "Alle Farben wie Termine": the colours of "Termine" for every kind.
    void AlleFarbenWieTermine();
    // The close box and Esc: asks about pending changes, then closes.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ColorKey;
    struct NumberKey;
    static const ColorKey kColorKeys[];
    static const NumberKey kNumberKeys[];

    QWidget* createWallpaperPage();
    QWidget* createColorsPage();
    QWidget* createPositionPage();
    QWidget* createEntryColorsPage();
    QWidget* createBottomGroup();
    void createPreview();
    void connectChanges();

    void setModified(bool value);
    void changed();
    void fillControls();
    void copyValuesToPainter();
    void colorDialogClosed(TzimColorButton* button);
    void countdownColorClosed();
    void pickCountdownFont();
    void pickColor(QPoint pos);
    void setUserColor(TColor color);
    // Decodes the selected picture once for all refreshes of its preview.
    void loadBackground();
    // Paints the producer's picture onto a fresh screen-sized bitmap.
    void paintBitmap();
    void showBitmap();
    void fitPreview();
    bool askAndSave();
    // Runs an action's work with the programs' error report; true when it completed.
    bool guarded(const std::function<void()>& work);
    std::string storedValue(std::string_view key) const;

    std::unique_ptr<TzimWandblattIni> producer_;
    QImage bitmap_;
    QWidget* previewBox_ = nullptr;
    QTimer previewTimer_;
    std::string outputPicture_;
    std::string currentPicture_;
    std::string currentDesignFile_;
    int currentIndex_ = -1;
    bool modified_ = false;
    bool saved_ = false;
    bool loading_ = false;
    bool activated_ = false;
    bool listChanging_ = false;
    TColor userColor_ = clBlack;
    // Pictures that failed to load for the current selection: painted without them.
    std::set<std::string> unloadable_;
    // Messages shown while painting for the current selection; each is shown once.
    std::set<std::string> paintMessages_;
    FontDialogFacade* fontDialog_ = nullptr;
};

}  // namespace zim
