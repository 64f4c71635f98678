#pragma once

#include <string>

namespace zim {

// A folder for the user's locks and other files of a session, that no one else may write to:
// $XDG_RUNTIME_DIR when it is a folder of the user's own that only the user may write to;
// otherwise <temporary folder>/zimWandblatt-<uid>/, made with mode 0700 and used only when it is
// the user's own folder (not a link) that only the user may write to. A file of that name in
// the shared temporary folder could be anybody's. Empty when neither can be had; `problem`
// then says why, in German. Free of Qt, so that the resident waiter can use it too.
std::string UserRuntimeFolder(std::string* problem = nullptr);

}  // namespace zim
