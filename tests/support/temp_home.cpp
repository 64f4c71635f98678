/*
 * Makes a fresh folder under the system's temporary folder, creates the subfolders the tests use
 * and points HOME and the XDG variables at it through environment_. The destructor deletes the
 * folder even where a test took away write permission.
 */
#include "support/temp_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zim::test {

TempHomeFolder::TempHomeFolder() {
    std::string templ = (fs::temp_directory_path() / "zimtest-XXXXXX").string();
    // mkdtemp replaces the XXXXXX of templ in place and creates the folder with access for its
    // owner only.
    char* made = mkdtemp(templ.data());
    if (made == nullptr)
        throw std::runtime_error("no temporary folder: " + templ);
    root_ = std::string(made) + "/";
    for (const char* sub : {"Dokumente", "Bilder", "config", "data", "runtime"}) {
        fs::create_directories(root_ + sub);
    }
    // XDG_RUNTIME_DIR is expected to be reachable by its owner alone.
    fs::permissions(root_ + "runtime", fs::perms::owner_all);
    environment_.set("HOME", root_);
    environment_.set("XDG_CONFIG_HOME", root_ + "config");
    environment_.set("XDG_DATA_HOME", root_ + "data");
    environment_.set("XDG_CACHE_HOME", root_ + "cache");
    environment_.set("XDG_RUNTIME_DIR", root_ + "runtime");
    environment_.set("XDG_DOCUMENTS_DIR", root_ + "Dokumente");
    environment_.set("XDG_PICTURES_DIR", root_ + "Bilder");
    // Qt reads the user folders from user-dirs.dirs.
    std::ofstream(root_ + "config/user-dirs.dirs", std::ios::binary)
        << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
           "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
}

TempHomeFolder::~TempHomeFolder() {
    std::error_code ec;
    // Restore write permission on anything a test made read-only, then remove.
    for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Errors go into ec so that neither this loop nor remove_all can throw out of the
        // destructor.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
}

}  // namespace zim::test
