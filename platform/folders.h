#pragma once
// The user's folders on a Linux desktop. Every folder is returned with a trailing "/",
// or empty when it cannot be found.

#include <string>

namespace zim {

// XDG documents folder (QStandardPaths::DocumentsLocation).
std::string UserDocumentsFolder();
// XDG pictures folder (QStandardPaths::PicturesLocation).
std::string UserPicturesFolder();
// $XDG_CONFIG_HOME, usually ~/.config.
std::string UserConfigFolder();
// A folder for the user's locks and other files of a session, that no one else may write to:
// $XDG_RUNTIME_DIR when it is a folder of the user's own that only the user may write to;
// otherwise <temporary folder>/zimWandblatt-<uid>/, made with mode 0700 and used only when it is
// the user's own folder (not a link) that only the user may write to. A file of that name in
// the shared temporary folder could be anybody's. Empty when neither can be had; `problem`
// then says why, in German.
std::string UserRuntimeFolder(std::string* problem = nullptr);
// Folder of the running program file.
std::string ExecutableFolder();
// File name of the running program without folder (e.g. "zimWandblatt").
std::string ExecutableName();

// Adds a trailing "/" to a non-empty path that lacks one.
std::string WithTrailingSlash(std::string path);

}  // namespace zim
