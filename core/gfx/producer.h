#pragma once
// The wallpaper producer: from the data file to an installed wallpaper. It reads its settings
// from the data file, chooses the background picture of the date and lays that picture's
// design over the data file's, lets the painter paint the four weeks onto a bitmap of the
// wallpaper size, writes it as zimWandblatt.bmp or zimWandblatt.jpg into the output folder
// and installs it on the desktop.

#include <QImage>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/gfx/painter.h"
#include "platform/ini_file.h"

namespace zim {

// Writes the registry values and shows the file on the running desktop with the desktop's own
// tool; desktops that cannot show bitmaps get a PNG copy. `userCommand` ("WallpaperBefehl")
// runs instead of the desktop's tool when it is not empty. `pixels`, the picture just written,
// goes onto an X root window without the file being decoded again.
void InstallWallpaperWithPngCopy(const std::string& file, bool tile, const std::string& userCommand,
                                 const QImage* pixels = nullptr);

class TzimWandblattIni : public TzimWandblattPainter {
public:
    explicit TzimWandblattIni(std::string dataFile);

    // Reads federal state, picture source, mode, output kind and folder and the note.
    void ReadSettings();
    // Fills `lines` from section "Notiz"; nothing when either is missing.
    static void ReadNote(const IniFile* ini, std::vector<std::string>* lines);

    // The calendar of the current date; a missing or read-only output folder is reported and
    // ends the production without a failure. Returns whether a wallpaper was produced. In all
    // three productions a data file that is there but is no regular file raises its cause, as
    // does a wallpaper size that cannot be made (one side not positive, or too large).
    bool Produce(TDayFill fill);
    // Starts making the canvas of today's design on a second thread (colour and background
    // picture), for the next Produce; that takes it when the design is still the same. Raises
    // what reading the design raises and a wallpaper size that cannot be made.
    void PrepareCanvas();
    // The calendar of `date`; failures are raised.
    void ProduceForDate(TDayFill fill, TDateTime date);
    // The calendar of `date` on the next picture of the list; nothing with an empty list.
    void ProduceNextPicture(TDayFill fill, TDateTime date);
    // The data file's design, then the design file over it.
    void LoadDesigns(const std::string& designFile, TDayFill fill);

    void SetOutputFolder(const std::string& folder);
    void SetOutputKind(int kind) { OutputKind = static_cast<unsigned char>(kind); }
    // Writes the bitmap as the wallpaper file and installs it; returns the file written.
    std::string SaveAndInstall(const QImage& bitmap, bool tile);
    // Writes the registry values and shows the file on the running desktop.
    void InstallWallpaper(const std::string& file, bool tile, const QImage* pixels = nullptr);

    // Picture sets.
    static void ScanPictureFolder(const std::string& folder, std::vector<std::string>& list);
    // Sorts by name without regard to case, in the user's locale.
    static void SortPictures(std::vector<std::string>& list);
    // Index of the picture shown on `date` (0: the shown date); -1 with an empty list.
    int PictureIndexForDate(TDateTime date) const;
    // First day from today on that shows the picture at `index`.
    TDateTime NextShowingDate(int index) const;
    std::string DesignFileOfPicture(const std::string& picture) const;
    void ListPictures(std::vector<std::string>* strings) const;
    std::string DayPictureFile(TDateTime date) override;

    std::string OutputFolder;
    unsigned char OutputKind = 1;
    int NextPicturePosition = 0;
    std::vector<std::string> PictureList;
    const std::string DataFile;
    std::string OutputFile;
    // "WallpaperBefehl": a command for desktops that are not covered, %f for the file.
    std::string WallpaperCommand;
    // The largest connected monitor in physical pixels. A wallpaper side that the data file does
    // not name may be at most twice that monitor's; asked only for a side beyond what the data
    // file names. Unset: the largest of Qt's screens.
    std::function<QSize()> LargestMonitor;

    // The data file, read once and again only when the file has changed since (its time or
    // size): settings and design come from one reading. Null without the file.
    const IniFile* DataIni();
    // Whether the data file is still as DataIni last read it.
    bool DataFileUnchanged() const;

private:
    void ReadSettings(const IniFile& ini);
    void LoadDataFileDesign();
    void ChoosePictureOfDate(TDateTime date);
    // The data file's design, the shown date and today's picture with its design.
    void ChooseDesignOfToday();
    void Render(bool tile);
    // Refuses, with the reason, a wallpaper size that cannot be made or that neither the data
    // file names nor twice the largest monitor covers (a picture's design file cannot go beyond
    // either).
    void CheckSizeAllowed();

    std::unique_ptr<CanvasLoad> preparedCanvas_;
    std::unique_ptr<IniFile> dataIni_;
    std::filesystem::file_time_type dataTime_;
    std::uintmax_t dataSize_ = 0;
};

}  // namespace zim
