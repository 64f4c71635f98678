#pragma once
// The user's folders on a Linux desktop. Every folder is returned with a trailing "/",
// or empty when it cannot be found.

#include <string>

#include "platform/runtime_folder.h"

namespace zim {

// XDG documents folder (QStandardPaths::DocumentsLocation).
std::string UserDocumentsFolder();
// XDG pictures folder (QStandardPaths::PicturesLocation).
std::string UserPicturesFolder();
// $XDG_CONFIG_HOME, usually ~/.config.
std::string UserConfigFolder();
// Folder of the running program file.
std::string ExecutableFolder();
// File name of the running program without folder (e.g. "zimWandblatt").
std::string ExecutableName();

// Adds a trailing "/" to a non-empty path that lacks one.
std::string WithTrailingSlash(std::string path);

}  // namespace zim
