#pragma once
// Where the data file lives, the take-over of copies left in older places, the
// program-settings file, and the small folder and file services around them. Folders are
// returned with a trailing "/". Nothing is cached except the open program-settings file:
// every call resolves its path anew.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"

namespace zim {

// Folder in the documents folder that holds the data file.
inline constexpr std::string_view kDataFolderName = "zimWandblatt";
inline constexpr std::string_view kDataFileName = "zimWandblatt.ini";

// The user's documents and pictures folders; empty when they cannot be found.
std::string DocumentsFolder();
std::string PicturesFolder();
// Folder of the running program file.
std::string ProgramFolder();
// Makes ProgramFolder return folder instead (for tests); an empty folder undoes it.
void OverrideProgramFolder(std::string folder);

// Documents folder + "zimWandblatt/", created if missing (a failure is ignored).
std::string DataFolderPath();
// The file of /INIFILE= when that names an existing file; else the data folder's
// "zimWandblatt.ini", after taking over a newer copy from the program folder or the
// documents folder and deleting those copies. The returned file need not exist.
// A failed copy throws std::runtime_error and leaves the old copy in place.
std::string DataFilePath();

// The program-settings file, opened on the first call and kept open: the user's
// configuration folder + the program file's name + ".ini". Unsaved changes are saved when
// it is closed (at program end or by SetProgramSettingsFileName).
IniFile& ProgramSettingsFile();
// The path ProgramSettingsFile opens (or has opened).
std::string ProgramSettingsFileName();
// Closes the open program-settings file; the next ProgramSettingsFile opens path, or the
// default file when path is empty.
void SetProgramSettingsFileName(std::string path);

// Creates the folder with all missing parents; true when it exists afterwards.
bool ForceFolder(std::string_view folder);
// Whether a file can be created in the folder, tried with a test file that has no name (or,
// where the file system cannot make one, a name "@zim0000.tmp" … that is removed at once; such
// files that a killed test left are removed by the next). With report set, a negative answer
// is also shown as an error message.
bool FolderWritable(std::string_view folder, bool report);
// A name "@zim0000", "@zim0001" … that with the extension is not yet taken in the folder;
// returned without folder and extension. A missing leading "." of the extension is added.
std::string UniqueFileName(std::string_view folder, std::string_view extension);

// Copies source over target when target is older or missing; true when it copied.
bool CopyIfNewer(const std::string& source, const std::string& target);
// Copies the whole content and the modification time; false when source is no file. The
// copy goes to a temporary file that replaces target only when complete; a failure throws
// std::runtime_error and leaves target as it was.
bool CopyFileKeepDate(const std::string& source, const std::string& target);
// Deletes the file if there is one; true when no file is there afterwards.
bool RemoveFile(const std::string& path);

// Appends folder + name of every ordinary file in folder whose name matches mask ("*", "?",
// without case), in the order the file system lists them. Hidden files (name begins with
// ".") and folders are left out. With clear set the list is emptied first. A null list is
// an internal error (message, then SilentAbort).
void DateienMitPfadToItems(std::string_view folder, std::string_view mask, std::vector<std::string>* list,
                           bool clear);

}  // namespace zim
