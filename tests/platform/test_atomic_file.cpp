/*
 * Tests of AtomicFile and WriteFileAtomically, which put a file's new content into a temporary
 * file beside the target and replace the target on commit, and of WriteFailureReason, which turns
 * error codes into German reasons. A save calls open(), then write() any number of times, then
 * commit() or cancel(). Once a step has failed, later steps fail too, the old file stays, and
 * error() holds the cause. Tests check modes, inodes, folder listings and links from outside; they
 * fork children to drop root rights or to be killed mid-save, and lower RLIMIT_FSIZE to make
 * writes stop part way.
 */
#include "platform/atomic_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public test::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        // Every test starts with an empty folder aus/, so folder listings can be compared exactly.
        fs::create_directories(folder());
    }

    std::string folder() const { return root() + "aus/"; }

    // Masking with perms::all keeps only the 0777 bits and drops set-uid, set-gid and sticky bits.
    static fs::perms Mode(const std::string& path) { return fs::status(path).permissions() & fs::perms::all; }
    // The inode tells a replacement by renaming (a new inode) from a write in place (the same
    // inode).
    static ino_t Inode(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_ino;
    }
    // Temporary files are named after their target with a leading dot.
    static bool HoldsTemporaryFiles(const std::string& folder) {
        // Any name starting with a dot counts, which is enough in the test folders, since they
        // hold no other hidden files.
        for (const std::string& name : FilesIn(folder)) {
            if (name.front() == '.') {
                return true;
            }
        }
        return false;
    }
};

// kOld is longer than kNew, so a write in place that did not cut the file would leave part of the
// old text visible.
const std::string kOld = "der alte Inhalt, länger als der neue\n";
const std::string kNew = "neu\n";

// ---------------------------------------------------------------------------------------
// Modes

TEST_F(AtomicFileTest, ANewFileGetsTheModeOfTheUmask) {
    struct Case {
        mode_t umask;
        fs::perms expected;
    };
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
    // A new file starts from 0666 minus the umask: 0666 & ~022 gives 0644, & ~077 gives 0600 and &
    // ~002 gives 0664.
    const std::vector<Case> cases = {
        {022, rw | fs::perms::group_read | fs::perms::others_read},
        {077, rw},
        {002, rw | fs::perms::group_read | fs::perms::group_write | fs::perms::others_read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.umask);
        const std::string path = folder() + "neu_" + std::to_string(c.umask) + ".txt";
        // The umask applies to the whole process, so it is restored before the ASSERT, which would
        // otherwise return with the test's umask still set.
        const mode_t saved = ::umask(c.umask);
        const bool written = WriteFileAtomically(path, kNew);
        ::umask(saved);
        ASSERT_TRUE(written);
        EXPECT_EQ(readFile(path), kNew);
        EXPECT_EQ(Mode(path), c.expected);
    }
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsModeFromTheFirstByte) {
    // The last case checks that an empty new content still replaces the old file.
    const std::vector<std::pair<fs::perms, std::string>> cases = {
        {fs::perms::owner_read | fs::perms::owner_write, kNew},
        {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, kNew},
        {fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, kNew},
        // Refusing a read-only file is the callers' business; the folder allows the rename.
        {fs::perms::owner_read | fs::perms::group_read, kNew},
        {fs::perms::owner_read | fs::perms::owner_write, ""},
    };
    for (const auto& [mode, content] : cases) {
        SCOPED_TRACE(static_cast<int>(mode));
        const std::string path = folder() + "datei.txt";
        writeFile(path, kOld);
        fs::permissions(path, mode);
        // Taken before the save to prove afterwards that the target was replaced, not rewritten.
        const ino_t before = Inode(path);

        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        // The temporary file beside the target is as private as the old file before any content.
        const std::vector<std::string> during = FilesIn(folder());
        ASSERT_EQ(during.size(), 2u);
        const std::string temporary = during[0] == "datei.txt" ? during[1] : during[0];
        // The temporary file already has the old file's mode before any byte is written, so it is
        // never more open than the file it replaces.
        EXPECT_EQ(Mode(folder() + temporary), mode);
        // The target is untouched until commit().
        EXPECT_EQ(readFile(path), kOld);

        ASSERT_TRUE(file.write(content));
        ASSERT_TRUE(file.commit());
        EXPECT_FALSE(file.writesInPlace());
        EXPECT_FALSE(file.error());
        EXPECT_EQ(readFile(path), content);
        EXPECT_EQ(Mode(path), mode);
        EXPECT_NE(Inode(path), before) << "replaced by renaming, not written in place";
        // After commit only the target remains; no temporary file is left.
        EXPECT_EQ(FilesIn(folder()), std::vector<std::string>{"datei.txt"});
        // Makes the file writable again so the next case's writeFile can overwrite it, which
        // matters after the read-only case.
        fs::permissions(path, fs::perms::owner_all);
    }
}

TEST_F(AtomicFileTest, TheModificationTimeCanBeGiven) {
    // 30 days back, a time clearly unlike "now", so a missed setting would show.
    const auto time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists);
        const std::string path = folder() + "zeit.txt";
        if (exists) {
            writeFile(path, kOld);
        }
        AtomicFile file(path);
        // Set before open(), and it holds both for a new file and for one that is replaced.
        file.setModificationTime(time);
        ASSERT_TRUE(file.open() && file.write(kNew) && file.commit());
        EXPECT_EQ(readFile(path), kNew);
        EXPECT_EQ(fs::last_write_time(path), time);
    }
}

// ---------------------------------------------------------------------------------------
// Links

TEST_F(AtomicFileTest, ALinkStaysALinkAndItsFileGetsTheContent) {
    struct Case {
        const char* name;
        // Link texts starting with '@' are made absolute by putting the case's folder in place of
        // the '@'.
        std::vector<std::pair<std::string, std::string>> links;  // link name -> link text, in order
        std::string real;                                        // relative to the case's folder
        bool realExists;
    };
    const std::vector<Case> cases = {
        {"absolute", {{"verweis", "@/echt.txt"}}, "echt.txt", true},
        {"relative", {{"verweis", "echt.txt"}}, "echt.txt", true},
        {"into another folder", {{"verweis", "../anderswo/echt.txt"}}, "../anderswo/echt.txt", true},
        {"chain", {{"verweis", "zwischen"}, {"zwischen", "@/echt.txt"}}, "echt.txt", true},
        {"dangling", {{"verweis", "fehlt.txt"}}, "fehlt.txt", false},
        {"dangling chain", {{"verweis", "zwischen"}, {"zwischen", "fehlt.txt"}}, "fehlt.txt", false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder fallN, so links from earlier cases cannot interfere.
        const std::string base = root() + "fall" + std::to_string(++number);
        fs::create_directories(base);
        // Recreated here and removed at the end of each case, so the case that writes into it
        // starts from an empty folder.
        fs::create_directories(root() + "anderswo");
        const std::string real = base + "/" + c.real;
        if (c.realExists) {
            writeFile(real, kOld);
            fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        std::vector<std::pair<std::string, std::string>> made;
        // name and text are copies, so text can be rewritten for '@' without touching the table.
        for (auto [name, text] : c.links) {
            if (text.front() == '@') {
                text = base + text.substr(1);
            }
            fs::create_symlink(text, base + "/" + name);
            // Keeps the link path and the exact text written, to check later that the links were
            // left unchanged.
            made.emplace_back(base + "/" + name, text);
        }

        AtomicFile file(base + "/verweis");
        // Written through the first link; the new content must reach the final file of the chain.
        ASSERT_TRUE(file.open() && file.write(kNew) && file.commit()) << file.error().message();
        EXPECT_EQ(readFile(real), kNew);
        // target() is the resolved file. In the dangling cases the file only exists after commit,
        // which equivalent() needs.
        EXPECT_TRUE(fs::equivalent(file.target(), real));
        for (const auto& [link, text] : made) {
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            EXPECT_EQ(fs::read_symlink(link).string(), text);
        }
        if (c.realExists) {
            // An existing file keeps the mode it had before the save.
            EXPECT_EQ(Mode(real), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        EXPECT_FALSE(HoldsTemporaryFiles(base));
        // Temporary files are checked for in both the link's folder and the real file's folder,
        // which differ in the "into another folder" case.
        EXPECT_FALSE(HoldsTemporaryFiles(fs::path(real).parent_path().string()));
        fs::remove_all(root() + "anderswo");
    }
}

TEST_F(AtomicFileTest, ALinkLoopFailsAndChangesNothing) {
    fs::create_symlink("b", folder() + "a");
    fs::create_symlink("a", folder() + "b");
    AtomicFile file(folder() + "a");
    EXPECT_FALSE(file.open());
    // A loop of two links fails in open() with the link-level error, and later write() and
    // commit() also fail.
    EXPECT_EQ(file.error(), std::errc::too_many_symbolic_link_levels);
    EXPECT_FALSE(file.write(kNew));
    EXPECT_FALSE(file.commit());
    // Nothing is created, and link a still points at b.
    EXPECT_EQ(FilesIn(folder()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(fs::read_symlink(folder() + "a"), "b");
}

// In a folder that others may write to, a link planted by someone else would make us write
// wherever they point it (our own files included). Such a link is followed only when its owner
// is the writer or the folder's owner, as the kernel's protected_symlinks rule has it for sticky
// world-writable folders; here for every folder that group or others may write to, sticky or
// not, because the writer resolves the links itself and so gets no help from the kernel.
TEST_F(AtomicFileTest, LinksOfOthersInFoldersOthersMayWriteToAreNotFollowed) {
    // Only root can hand a link or a folder to another user with lchown and chown.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a link that belongs to someone else";
    constexpr uid_t kOther = 65534;
    constexpr uid_t kMe = 0;
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    // A link is followed only if no group or others may write to its folder, or if the link
    // belongs to the writer or to the folder's owner. The sticky bit changes nothing here.
    const Case cases[] = {
        {"sticky, world-writable, someone else's link", 01777, kMe, kOther, false},
        {"sticky, world-writable, the folder owner's link", 01777, kOther, kOther, true},
        {"sticky, world-writable, my own link", 01777, kMe, kMe, true},
        {"world-writable without sticky bit", 0777, kMe, kOther, false},
        {"group-writable", 0775, kMe, kOther, false},
        {"only the owner writes", 0755, kMe, kOther, true},
    };
    const std::string target = root() + "ziel.txt";
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(target, kOld);
        const std::string shared = root() + "gemeinsam" + std::to_string(++number) + "/";
        fs::create_directories(shared);
        // Mode and owner are set after creation, so the umask cannot strip the sticky or write
        // bits.
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, 0), 0);
        const std::string link = shared + "zimWandblatt.jpg";
        fs::create_symlink(target, link);
        // lchown changes the owner of the link itself, not of the file it points to.
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
        // Reached directly and through a link of my own in a folder of my own.
        const std::string mine = folder() + "verweis" + std::to_string(number);
        // A link of the writer's own in a folder only the writer can change, pointing at the
        // shared link. The rule must still apply to the shared link further down the chain.
        fs::create_symlink(link, mine);
        for (const std::string& path : {link, mine}) {
            AtomicFile file(path);
            const bool written = file.open() && file.write(kNew) && file.commit();
            EXPECT_EQ(written, c.followed) << path;
            // When the link is refused the target keeps its old content, and the error maps to the
            // German reason below.
            EXPECT_EQ(readFile(target), c.followed ? kNew : kOld) << path;
            if (!c.followed) {
                EXPECT_EQ(WriteFailureReason(file.error()),
                          "Verknüpfung eines anderen Benutzers in einem Ordner, in den auch andere schreiben "
                          "dürfen");
            }
            EXPECT_TRUE(fs::is_symlink(link));
            // A refused save leaves no temporary file in the shared folder, and the link is left
            // in place.
            EXPECT_EQ(FilesIn(shared), std::vector<std::string>{"zimWandblatt.jpg"});
            // Resets the target for the next path and case.
            writeFile(target, kOld);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Failures

// Runs the body with a file size limit of 2048 bytes, so that writes fail part way even for root.
void WithSmallFileSizeLimit(const std::function<void()>& body) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, so the saved limit can be set again afterwards.
    small.rlim_cur = 2048;
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    body();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFile) {
    // 100000 bytes is far beyond the 2048-byte limit, so the write must stop part way.
    const std::string big(100000, 'x');
    // Each attempt returns true if any step that should fail succeeded, so EXPECT_FALSE below
    // requires that every step failed.
    const std::vector<std::pair<const char*, std::function<bool(const std::string&)>>> attempts = {
        {"write fails part way",
         [&](const std::string& path) {
             bool written = true;
             WithSmallFileSizeLimit([&] { written = WriteFileAtomically(path, big); });
             return written;
         }},
        {"writes after a failed write fail too",
         [&](const std::string& path) {
             AtomicFile file(path);
             // open() runs before the limit is lowered; the failing big write is made while it is
             // in force.
             bool written = file.open();
             WithSmallFileSizeLimit([&] { written = file.write(big) && written; });
             // After the limit is restored, the failed save must stay failed: a small write and
             // commit() both still fail.
             return file.write(kNew) || file.commit() || written;
         }},
        {"cancelled after a part",
         [](const std::string& path) {
             AtomicFile file(path);
             const bool opened = file.open() && file.write(kNew);
             // After cancel() a commit must fail and the target stays unchanged.
             file.cancel();
             return !opened || file.commit();
         }},
        {"given up without commit",
         [](const std::string& path) {
             AtomicFile file(path);
             // The file object is destroyed without commit(), which must discard the temporary
             // file.
             return !(file.open() && file.write(kNew));
         }},
    };
    for (const auto& [name, attempt] : attempts) {
        SCOPED_TRACE(name);
        const std::string path = folder() + "alt.txt";
        writeFile(path, kOld);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(attempt(path));
        EXPECT_EQ(readFile(path), kOld);
        EXPECT_EQ(Mode(path), fs::perms::owner_read | fs::perms::owner_write);
        // In every attempt the old content and mode stay and no temporary file is left in the
        // folder.
        EXPECT_EQ(FilesIn(folder()), std::vector<std::string>{"alt.txt"}) << "temporary files left behind";
    }
}

TEST_F(AtomicFileTest, AFailedRenameLeavesTheTargetAndNoTemporaryFile) {
    // A folder in the file's place: everything succeeds up to the rename.
    const std::string path = folder() + "ordner";
    // A non-empty folder stands where the file should be, so open() and write() succeed and only
    // the final rename fails.
    writeFile(path + "/drin.txt", kOld);
    AtomicFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(kNew));
    EXPECT_FALSE(file.commit());
    EXPECT_TRUE(file.error());
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(readFile(path + "/drin.txt"), kOld);
    // The failed commit removed its temporary file, and the folder and its content are unchanged.
    EXPECT_EQ(FilesIn(folder()), std::vector<std::string>{"ordner"});
}

TEST_F(AtomicFileTest, AMissingFolderFailsAndCreatesNothing) {
    // A missing parent folder, an empty path and a file under /proc each fail in open().
    const std::vector<std::string> paths = {root() + "fehlt/datei.txt", "", "/proc/zimWandblatt-test.txt"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        AtomicFile file(path);
        EXPECT_FALSE(file.open());
        EXPECT_TRUE(file.error());
        EXPECT_FALSE(file.commit());
    }
    // The missing folder is not created.
    EXPECT_FALSE(fs::exists(root() + "fehlt"));
}

// ---------------------------------------------------------------------------------------
// A folder that refuses new files

TEST_F(AtomicFileTest, InAReadOnlyFolderAWritableFileIsWrittenInPlace) {
    // Files in a folder the writer may not change can only be written in place. The writable file
    // is written directly, a link to it is followed, while a read-only file and a new file are
    // refused.
    const std::string lockedFolder = root() + "nur_lesen/";
    const std::string writable = lockedFolder + "beschreibbar.txt";
    const std::string readOnly = lockedFolder + "schreibgeschuetzt.txt";
    const std::string linked = lockedFolder + "verweis";
    const std::string created = lockedFolder + "neu.txt";
    writeFile(writable, kOld);
    writeFile(readOnly, kOld);
    fs::create_symlink("beschreibbar.txt", linked);
    // Writable for everyone, so the unprivileged child can open it for writing.
    fs::permissions(writable, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(lockedFolder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    // The unprivileged user below must reach the lockedFolder.
    fs::permissions(root(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    // Recorded to prove later that the same file was written, not replaced.
    const ino_t inode = Inode(writable);

    // Root writes into read-only folders; a child that gives up root's rights does not.
    constexpr int kCannotDropRights = 100;
    // The exit codes 100 and 101 lie outside the 0 to 15 range of the result bits.
    constexpr int kFolderStillWritable = 101;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Supplementary groups, group and user are dropped in that order, because once the user id
        // is no longer root the group could not be changed.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(kCannotDropRights);
        }
        // If the folder were still writable the child would not test writing in place, so that
        // case gets its own exit code.
        if (access(lockedFolder.c_str(), W_OK) == 0) {
            _exit(kFolderStillWritable);
        }
        int result = 0;
        {
            AtomicFile file(writable);
            if (file.open() && file.write(kNew) && file.commit() && file.writesInPlace()) {
                result |= 1;
            }
        }
        // Written last through the link with kNew + kNew, which is still shorter than kOld, so the
        // check below shows the old tail was cut off.
        if (WriteFileAtomically(linked, kNew + kNew)) {
            result |= 2;
        }
        if (!WriteFileAtomically(readOnly, kNew)) {
            result |= 4;
        }
        if (!WriteFileAtomically(created, kNew)) {
            result |= 8;
        }
        // _exit ends the child without running the test program's exit handlers or destructors.
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotDropRights) {
        GTEST_SKIP() << "running as root without the right to become another user";
    }
    EXPECT_NE(WEXITSTATUS(status), kFolderStillWritable);
    // Bit 1 means written in place and reported so by writesInPlace(), 2 means written through the
    // link, 4 means the read-only file was refused and 8 means no new file was created.
    EXPECT_EQ(WEXITSTATUS(status), 1 | 2 | 4 | 8);
    // The same file, its old tail cut off; the link stays a link.
    EXPECT_EQ(readFile(writable), kNew + kNew);
    // Same inode: the file was written in place, not replaced.
    EXPECT_EQ(Inode(writable), inode);
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_EQ(readFile(readOnly), kOld);
    // No temporary file or new file appeared in the read-only folder.
    EXPECT_EQ(FilesIn(lockedFolder),
              (std::vector<std::string>{"beschreibbar.txt", "schreibgeschuetzt.txt", "verweis"}));
}

// ---------------------------------------------------------------------------------------
// Temporary files of killed saves

// Starts a save of the path in a child and kills it (SIGKILL) after a part has been written.
void KillASaveHalfWay(const std::string& path) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFile file(path);
        // SIGKILL ends the child at once, so nothing removes its temporary file. A failing open or
        // write ends with exit code 1 instead, which the parent reports.
        if (file.open() && file.write("halb")) {
            ::raise(SIGKILL);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Checks that the child really died from the kill, so the temporary file was really left
    // behind.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save failed before the kill";
}

TEST_F(AtomicFileTest, TheNextSaveRemovesTheTemporaryFilesOfKilledSavesAndNoOthers) {
    const std::string path = folder() + "daten.ini";
    writeFile(path, kOld);
    // Three saves killed one after the other, each after writing part of its content.
    for (int i = 0; i < 3; ++i) {
        KillASaveHalfWay(path);
    }
    std::vector<std::string> stale;
    for (const std::string& name : FilesIn(folder())) {
        if (name != "daten.ini") {
            stale.push_back(name);
        }
    }
    // Each killed save removed the one killed before it.
    ASSERT_EQ(stale.size(), 1u);
    // A temporary file is named ".daten.ini." followed by six characters, 11 + 6 = 17 characters
    // in all.
    EXPECT_EQ(stale[0].rfind(".daten.ini.", 0), 0u) << stale[0];
    EXPECT_EQ(stale[0].size(), std::string(".daten.ini.").size() + 6);
    // Left by saves of an earlier run, not locked by anyone.
    for (const std::string name : {".daten.ini.abc123", ".daten.ini.XYZ789"}) {
        // These names have the same shape but no running save behind them, so the next save must
        // treat them as leftovers.
        writeFile(folder() + name, "halb");
        stale.push_back(name);
    }

    // Files that are not litter of ours: other names, another target's, a folder.
    const std::vector<std::string> others = {".daten.ini.kurz",  ".daten.ini.abc-ef",  ".daten.ini.abcdefg",
                                             "daten.ini.abcdef", ".andere.ini.abcdef", ".daten.ini~"};
    // They differ from the pattern by a suffix of 4 or 7 characters, a '-' in the suffix, a
    // missing leading dot, another target's name, or a different shape altogether; all must
    // survive the next save.
    for (const std::string& name : others) {
        writeFile(folder() + name, "fremd");
    }
    // ".daten.ini.ordner" has the right shape and a six-character suffix, but it is a folder, so
    // it must be kept.
    fs::create_directories(folder() + ".daten.ini.ordner");
    // One of our names that belongs to another user (possible only as root).
    const bool asRoot = geteuid() == 0;
    // ".daten.ini.Nobody" also has six characters after the prefix, but it belongs to another
    // user, so it must be kept.
    if (asRoot) {
        writeFile(folder() + ".daten.ini.Nobody", "fremd");
        ASSERT_EQ(::chown((folder() + ".daten.ini.Nobody").c_str(), 65534, 65534), 0);
    }

    // A save that is still running: its temporary file must survive the next save.
    AtomicFile running(path);
    // A save still in progress has a temporary file of the same shape; the next save must leave it
    // in place while it is in use.
    ASSERT_TRUE(running.open() && running.write(kNew + kNew));

    // This save removes the leftovers checked below and commits kNew.
    ASSERT_TRUE(WriteFileAtomically(path, kNew));
    EXPECT_EQ(readFile(path), kNew);
    for (const std::string& name : stale) {
        EXPECT_FALSE(fs::exists(folder() + name)) << name;
    }
    for (const std::string& name : others) {
        EXPECT_EQ(readFile(folder() + name), "fremd") << name;
    }
    EXPECT_TRUE(fs::is_directory(folder() + ".daten.ini.ordner"));
    if (asRoot) {
        EXPECT_TRUE(fs::exists(folder() + ".daten.ini.Nobody"));
    }
    // The save still running commits after the other save and wins, so the file ends up holding
    // kNew + kNew.
    EXPECT_TRUE(running.commit()) << running.error().message();
    EXPECT_EQ(readFile(path), kNew + kNew);
}

// ---------------------------------------------------------------------------------------
// Reasons

TEST(WriteFailureReason, NamesTheCausesAUserCanMend) {
    // Permission denied and operation not permitted both map to the same reason.
    const std::pair<std::errc, const char*> cases[] = {
        {std::errc::no_space_on_device, "kein Platz mehr auf dem Datenträger"},
        {std::errc::permission_denied, "keine Schreibberechtigung"},
        {std::errc::operation_not_permitted, "keine Schreibberechtigung"},
        {std::errc::read_only_file_system, "Dateisystem nur lesbar eingehängt"},
        {std::errc::no_such_file_or_directory, "Ordner nicht vorhanden"},
        {std::errc::file_too_large, "Datei zu groß"},
        {std::errc::too_many_symbolic_link_levels, "zu viele symbolische Verknüpfungen"},
    };
    // Each code is checked in the generic category and, with the same number, in the system
    // category.
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(WriteFailureReason(std::make_error_code(code)), text);
        // The file system layer reports the same numbers in the system category.
        EXPECT_EQ(WriteFailureReason(std::error_code(static_cast<int>(code), std::system_category())), text);
    }
    const std::error_code other = std::make_error_code(std::errc::bad_file_descriptor);
    // Codes without a reason of their own fall back to the error code's own message text.
    EXPECT_EQ(WriteFailureReason(other), other.message());
}

}  // namespace
}  // namespace zim
