/*
 * Produces the calendar wallpaper from the data file's settings. TzimWandblattIni reads the data
 * file, parsing it again only when its time or size has changed. It picks a background picture for
 * the date from the picture list, then loads the design file beside the data file that is named
 * after that picture, over the data file's own design. Render checks the size, takes the canvas
 * from a CanvasLoad, reusing one prepared by PrepareCanvas when its design still matches, paints
 * the calendar, then writes and installs the result. RenderCleanup clears the painter's canvas and
 * day fill whenever a render ends.
 */
#include "core/gfx/producer.h"

#include <QCollator>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/command_line.h"
#include "core/data_folder.h"
#include "core/design.h"
#include "core/gfx/canvas.h"
#include "core/gfx/pictures.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/wallpaper.h"

namespace zim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStandard = "Standard";
// The extension is replaced by .jpg or .bmp in SaveAndInstall, according to OutputKind.
constexpr const char* kOutputName = "zimWandblatt.bmp";
constexpr int kJpegQuality = 90;

// Empty paths are refused and errors read as false, so these checks never throw.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::string FileStem(const std::string& path) {
    return fs::path(path).stem().string();
}

// The folder part keeps its trailing slash, and is empty without a slash, in which case
// DesignFileOfPicture gives a bare file name.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ReplaceExtension(const std::string& path, const char* extension) {
    return fs::path(path).replace_extension(extension).string();
}

// A data file that is there but is no regular file (a folder, a pipe, a device) reads as empty
// and would give a wallpaper without any of its settings: its cause is reported instead.
void RequireRegularDataFile(const std::string& path) {
    // An empty path, or one that does not exist, passes; only an existing entry that is no regular
    // file is reported.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!path.empty() && fs::exists(status) && !fs::is_regular_file(status))
        throw std::runtime_error("Die Datendatei " + path + " ist keine gewöhnliche Datei.");
}

// Clears the canvas and the day-fill callback when a render step ends, also on a failure.
struct RenderCleanup {
    TzimWandblattPainter& painter;
    ~RenderCleanup() {
        painter.SetCanvas(nullptr);
        painter.SetDayFill(nullptr);
    }
};

// The largest of Qt's screens in physical pixels; 1920 x 1080 without any.
QSize LargestScreen() {
    // Screen sizes are logical, so the device pixel ratio turns them into physical pixels: 1280 x
    // 720 at ratio 1.5 is 1920 x 1080. Without a QGuiApplication the size stays empty and the
    // fallback applies.
    QSize largest;
    if (qGuiApp) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QSize size = screen->size() * screen->devicePixelRatio();
            if (qint64{size.width()} * size.height() > qint64{largest.width()} * largest.height())
                largest = size;
        }
    }
    return largest.width() > 1 && largest.height() > 1 ? largest : QSize(1920, 1080);
}

}  // namespace

TzimWandblattIni::TzimWandblattIni(std::string dataFile) : DataFile(std::move(dataFile)) {
    ReadSettings();
    // The first painted day follows the "Modus" just read, for a caller that paints without
    // choosing a date first (the design dialog's preview).
    SetDate(CurrentDate());
}

// A missing or non-regular data file changes nothing; the current settings stay.
void TzimWandblattIni::ReadSettings() {
    if (const IniFile* ini = DataIni())
        ReadSettings(*ini);
}

// Keeps the parsed data file and parses it again when there is none yet, or when its modification
// time or size differ from the stored ones; a missing or non-regular file drops the stored copy.
const IniFile* TzimWandblattIni::DataIni() {
    std::error_code ec;
    if (!fs::is_regular_file(DataFile, ec)) {
        dataIni_.reset();
        return nullptr;
    }
    const auto time = fs::last_write_time(DataFile, ec);
    const auto size = fs::file_size(DataFile, ec);
    if (!dataIni_ || ec || time != dataTime_ || size != dataSize_) {
        dataIni_ = std::make_unique<IniFile>(DataFile);
        dataTime_ = time;
        dataSize_ = size;
    }
    return dataIni_.get();
}

// Compares without parsing: true only when a parsed copy exists and both time and size could be
// read and equal the stored ones.
bool TzimWandblattIni::DataFileUnchanged() const {
    std::error_code timeError, sizeError;
    const auto time = fs::last_write_time(DataFile, timeError);
    const auto size = fs::file_size(DataFile, sizeError);
    return dataIni_ && !timeError && !sizeError && time == dataTime_ && size == dataSize_;
}

void TzimWandblattIni::LoadDataFileDesign() {
    if (const IniFile* ini = DataIni())
        LoadDesign(*ini);
}

// Bundesland keeps its value when the code matches no entry. An existing GrafikD picture wins over
// the GrafikV folder, and when neither exists PictureList is left as it was.
void TzimWandblattIni::ReadSettings(const IniFile& ini) {
    const std::string code = ini.readString(kStandard, "Bundesland", "SN");
    for (const auto& state : FederalStates) {
        if (state.Code == code)
            Bundesland = state.State;
    }
    const std::string folder = ini.readString(kStandard, "GrafikV", "");
    const std::string single = ini.readString(kStandard, "GrafikD", "");
    Modus = static_cast<unsigned char>(ReadDesignInteger(ini, kStandard, design_key::Modus, Modus));
    SetOutputKind(ReadDesignInteger(ini, kStandard, design_key::AusgabeAls, 0));
    if (FileExists(single)) {
        PictureList = {single};
    } else if (FolderExists(folder)) {
        ScanPictureFolder(folder, PictureList);
        SortPictures(PictureList);
    }
    SetOutputFolder(ini.readString(kStandard, "Ausgabeverzeichnis", DefaultOutputFolder(DocumentsFolder())));
    WallpaperCommand = ini.readString(kStandard, "WallpaperBefehl", "");
    ReadNote(&ini, &NoteLines);
}

// The list is cleared first; each key of the Notiz section gives one line, in the order
// readSection returns the keys.
void TzimWandblattIni::ReadNote(const IniFile* ini, std::vector<std::string>* lines) {
    if (!ini || !lines)
        return;
    lines->clear();
    for (const auto& key : ini->readSection("Notiz"))
        lines->push_back(ini->readString("Notiz", key, ""));
}

// An empty folder stays empty and leaves OutputFile as a bare name, which SaveAndInstall and
// DayPictureFile refuse.
void TzimWandblattIni::SetOutputFolder(const std::string& folder) {
    OutputFolder = folder.empty() ? folder : WithTrailingSlash(folder);
    OutputFile = OutputFolder + kOutputName;
}

// An empty list leaves the background picture and its design unchanged; date 0 stands for the
// shown date (see PictureIndexForDate).
void TzimWandblattIni::ChoosePictureOfDate(TDateTime date) {
    const int index = PictureIndexForDate(date);
    if (index == -1)
        return;
    BackgroundPicture = PictureList[static_cast<size_t>(index)];
    LoadDesign(DesignFileOfPicture(BackgroundPicture));
}

// A data file that is no regular file fails before any setting changes. When the output folder is
// not writable this returns false without rendering, and the day fill is cleared here because no
// RenderCleanup runs.
bool TzimWandblattIni::Produce(TDayFill fill) {
    RequireRegularDataFile(DataFile);
    SetDayFill(std::move(fill));
    ReadSettings();
    if (!FolderWritable(OutputFolder, true)) {
        SetDayFill(nullptr);
        return false;
    }
    ChooseDesignOfToday();
    Render(false);
    return true;
}

// The order matters: first the data file's design, then the date, then the picture of the shown
// date, whose design is loaded over the data file's.
void TzimWandblattIni::ChooseDesignOfToday() {
    LoadDataFileDesign();
    SetDate(CurrentDate());
    ChoosePictureOfDate(0);
}

// Starts the canvas for today's design ahead of Render, which takes it over when its design still
// matches; the size is checked first, so nothing oversized is started.
void TzimWandblattIni::PrepareCanvas() {
    ChooseDesignOfToday();
    ClampDesignNumbers();
    CheckSizeAllowed();
    preparedCanvas_ = std::make_unique<CanvasLoad>(DesignOfCanvas());
}

void TzimWandblattIni::ProduceForDate(TDayFill fill, TDateTime date) {
    RequireRegularDataFile(DataFile);
    SetDayFill(std::move(fill));
    ReadSettings();
    LoadDataFileDesign();
    SetDate(date);
    ChoosePictureOfDate(date);
    Render(false);
}

// Steps through the list in a cycle: with 3 pictures, position 2 wraps to 0. An empty list returns
// without rendering and clears the day fill.
void TzimWandblattIni::ProduceNextPicture(TDayFill fill, TDateTime date) {
    RequireRegularDataFile(DataFile);
    SetDayFill(std::move(fill));
    ReadSettings();
    LoadDataFileDesign();
    SetDate(date);
    if (PictureList.empty()) {
        SetDayFill(nullptr);
        return;
    }
    NextPicturePosition =
        NextPicturePosition < static_cast<int>(PictureList.size()) - 1 ? NextPicturePosition + 1 : 0;
    BackgroundPicture = PictureList[static_cast<size_t>(NextPicturePosition)];
    // The day fill already set is passed back in, because LoadDesigns sets it again before it
    // loads the data file's design and then the picture's.
    LoadDesigns(DesignFileOfPicture(BackgroundPicture), DayFill);
    Render(false);
}

void TzimWandblattIni::LoadDesigns(const std::string& designFile, TDayFill fill) {
    SetDayFill(std::move(fill));
    LoadDataFileDesign();
    LoadDesign(designFile);
}

void TzimWandblattIni::Render(bool tile) {
    RenderCleanup cleanup{*this};
    ClampDesignNumbers();
    // Before anything is allocated: a size from the file may ask for gigabytes.
    CheckSizeAllowed();
    // A canvas prepared for another design (the files changed since) is dropped once its
    // thread is done.
    const CanvasDesign design = DesignOfCanvas();
    // A prepared canvas is used at most once: it is moved out here, so a later render makes its
    // own.
    std::unique_ptr<CanvasLoad> load = std::move(preparedCanvas_);
    if (!load || !(load->design() == design))
        load = std::make_unique<CanvasLoad>(design);
    // While the canvas and its picture are made: the days and the font configuration.
    const std::vector<TKalenderTagRecord> days = FilledDays();
    TFontSpec font;
    font.name = "Arial";
    font.size = 8;
    LoadCanvasFont(font);
    PicturePart picture;
    // Waits for the canvas; picture receives the decoded part of the background picture.
    QImage bitmap = load->take(picture);
    {
        // The canvas's painter must have finished with the bitmap before it is written.
        ImageCanvas canvas(bitmap);
        canvas.setFont(font);
        SetCanvas(&canvas);
        // A design without a background picture gives the drawing step null.
        DrawBackgroundPicture(design.picture.empty() ? nullptr : &picture);
        PaintCalendar(days);
        SetCanvas(nullptr);
    }
    SaveAndInstall(bitmap, tile);
}

// Sizes up to those the data file itself names pass at once. Beyond them the limit is twice the
// largest monitor, raised to the named size and never above kMaxWallpaperSide: a 2560 x 1440
// monitor with nothing named allows 5120 x 2880.
void TzimWandblattIni::CheckSizeAllowed() {
    CheckWallpaperSize(Breite, Hoehe);
    // What the data file names is the user's own choice, up to the limit above.
    const IniFile* data = DataIni();
    // A key absent from the data file counts as 0, so it never lets a size pass the first check.
    const auto named = [data](std::string_view key) {
        return data && data->valueExists(kStandard, key) ? ReadDesignInteger(*data, kStandard, key, 0) : 0;
    };
    const int namedWidth = named(design_key::Breite);
    const int namedHeight = named(design_key::Hoehe);
    if (Breite <= namedWidth && Hoehe <= namedHeight)
        return;
    // The LargestMonitor callback, when set, replaces the Qt screen query; a size below 1 from
    // either falls back to 1920 x 1080.
    QSize monitor = LargestMonitor ? LargestMonitor() : LargestScreen();
    if (monitor.width() < 1 || monitor.height() < 1)
        monitor = QSize(1920, 1080);
    const int allowedWidth = std::min(kMaxWallpaperSide, std::max(namedWidth, 2 * monitor.width()));
    const int allowedHeight = std::min(kMaxWallpaperSide, std::max(namedHeight, 2 * monitor.height()));
    if (Breite <= allowedWidth && Hoehe <= allowedHeight)
        return;
    const auto pixels = [](int width, int height) {
        return std::to_string(width) + " × " + std::to_string(height);
    };
    std::string message = "Ein Hintergrundbild von " + pixels(Breite, Hoehe) +
                          " Punkten (Breite × Hoehe) kann nicht erzeugt werden: erlaubt sind höchstens " +
                          pixels(allowedWidth, allowedHeight) +
                          " Punkte, das Doppelte des größten angeschlossenen Bildschirms (" +
                          pixels(monitor.width(), monitor.height()) +
                          "), sofern die Datendatei unter Breite und Hoehe keine größeren Werte nennt.";
    // When the picture's design file sets Breite or Hoehe, the message names that file, since the
    // size came from there.
    if (!BackgroundPicture.empty()) {
        const std::string designFile = DesignFileOfPicture(BackgroundPicture);
        if (FileExists(designFile)) {
            const IniFile design(designFile);
            if (design.valueExists(kStandard, design_key::Breite) ||
                design.valueExists(kStandard, design_key::Hoehe))
                message += " Die Größe kommt aus der Designdatei " + designFile +
                           ", die das Bild nicht über diese Grenze vergrößern kann.";
        }
    }
    throw std::runtime_error(message);
}

// OutputKind 1 writes a JPEG, and every other value a bitmap; returns the name of the written
// file.
std::string TzimWandblattIni::SaveAndInstall(const QImage& bitmap, bool tile) {
    // Without an output folder the file name alone would land in whatever folder the program
    // was started from, and that file would become the wallpaper.
    if (OutputFolder.empty())
        throw std::runtime_error("Das Verzeichnis\n\nwurde nicht gefunden.");
    std::string file;
    if (OutputKind == 1) {
        file = ReplaceExtension(OutputFile, ".jpg");
        WriteJpeg(bitmap, file, kJpegQuality);
    } else {
        file = ReplaceExtension(OutputFile, ".bmp");
        WriteBmp(bitmap, file);
    }
    InstallWallpaper(file, tile, &bitmap);
    return file;
}

void TzimWandblattIni::InstallWallpaper(const std::string& file, bool tile, const QImage* pixels) {
    InstallWallpaperWithPngCopy(file, tile, WallpaperCommand, pixels);
}

// Pixels are passed only for RGB32 or ARGB32 images, whose rows are 32-bit words. The PNG
// conversion reads the written bitmap back and turns any exception into false, so no failure
// crosses into the wallpaper code.
void InstallWallpaperWithPngCopy(const std::string& file, bool tile, const std::string& userCommand,
                                 const QImage* pixels) {
    WallpaperOptions options;
    options.userCommand = userCommand;
    if (pixels && (pixels->format() == QImage::Format_RGB32 || pixels->format() == QImage::Format_ARGB32))
        options.pixels = {pixels->width(), pixels->height(), static_cast<int>(pixels->bytesPerLine()),
                          reinterpret_cast<const std::uint32_t*>(pixels->constBits())};
    options.convertToPng = [](const std::string& from, const std::string& to) {
        try {
            QImage image;
            LoadBmp(image, from);
            WritePng(image, to);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    InstallWallpaperFile(file, tile, options);
}

void TzimWandblattIni::ScanPictureFolder(const std::string& folder, std::vector<std::string>& list) {
    DateienMitPfadToItems(folder, "*.jpg", &list, true);
    DateienMitPfadToItems(folder, "*.bmp", &list, false);
    DateienMitPfadToItems(folder, "*.png", &list, false);
}

// Case-insensitive collation in the default locale; stable_sort keeps names that compare equal in
// their scanned order.
void TzimWandblattIni::SortPictures(std::vector<std::string>& list) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(list.begin(), list.end(), [&](const std::string& a, const std::string& b) {
        return collator.compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
    });
}

// Takes the whole day number modulo the count and corrects negative days into range: day -1 with 3
// pictures gives ((-1 % 3) + 3) % 3 = 2. Returns -1 for an empty list, and date 0 means ShownDate.
int TzimWandblattIni::PictureIndexForDate(TDateTime date) const {
    if (PictureList.empty())
        return -1;
    if (date == 0)
        date = ShownDate;
    const int count = static_cast<int>(PictureList.size());
    return ((WholeDay(date) % count) + count) % count;
}

// Searches forward from today for the first day whose picture index equals index; an empty list or
// an index out of range gives today.
TDateTime TzimWandblattIni::NextShowingDate(int index) const {
    TDateTime day = WholeDay(CurrentDate()) - 1;
    if (PictureList.empty() || index < 0 || index >= static_cast<int>(PictureList.size()))
        return day + 1;
    do {
        day += 1;
    } while (PictureIndexForDate(day) != index);
    return day;
}

// The design file sits in the data file's folder under the picture's stem: the picture
// pics/Sommer.jpg with the data file data/zim.ini gives data/Sommer.ini.
std::string TzimWandblattIni::DesignFileOfPicture(const std::string& picture) const {
    return FolderOf(DataFile) + FileStem(picture) + ".ini";
}

void TzimWandblattIni::ListPictures(std::vector<std::string>* strings) const {
    if (strings)
        *strings = PictureList;
}

// Makes the 100 x 100 thumbnail only when the file is missing, in Thumbnails below the output
// folder under the picture's stem; a decoding failure is thrown on as UnreadablePicture naming the
// picture.
std::string TzimWandblattIni::DayPictureFile(TDateTime date) {
    const int index = PictureIndexForDate(date);
    // No output folder: the thumbnails would go to the program's working folder.
    if (index == -1 || OutputFolder.empty())
        return {};
    const std::string folder = OutputFolder + "Thumbnails/";
    ForceFolder(folder);
    const std::string thumbnail = folder + FileStem(PictureList[static_cast<size_t>(index)]) + ".bmp";
    const std::string& picture = PictureList[static_cast<size_t>(index)];
    if (!FileExists(thumbnail)) {
        try {
            MakeThumbnail(picture, thumbnail, 100, 100);
        } catch (const std::exception& e) {
            throw UnreadablePicture(picture, e.what());
        }
    }
    return thumbnail;
}

// The decoded part is stretched to exactly width x height, ignoring the aspect ratio, with the
// fast transformation, and written as a bitmap.
void TzimWandblattPainter::MakeThumbnail(const std::string& picture, const std::string& thumbnail, int width,
                                         int height) {
    // A thumbnail needs a fraction of a photo's pixels: the decoders may drop the rest.
    PictureRequest request;
    request.atLeast = QSize(width, height);
    const QImage image = DecodePicture(picture, request).image;
    WriteBmp(image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation), thumbnail);
}

}  // namespace zim
