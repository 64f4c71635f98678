// The single instance: the lock of the running editor, which a second one does not get and
// which is taken over from an editor that ended, and a second start of the program that ends
// without a word.

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "editor/editor_test_support.h"
#include "editor/single_instance.h"

namespace zim {
namespace {

using test::EditorTest;
namespace fs = std::filesystem;

TEST_F(EditorTest, SecondInstanceDoesNotGetTheLock) {
    const TSingleInstance first("zimWandblatt");
    EXPECT_TRUE(first.IsFirst());
    EXPECT_EQ(first.LockFileName().toStdString(), root() + "runtime/Data_Service_QuirnauzimWandblatt.lock");
    const TSingleInstance second("zimWandblatt");
    EXPECT_FALSE(second.IsFirst());
    // Another title is another program.
    const TSingleInstance other("anderesProgramm");
    EXPECT_TRUE(other.IsFirst());
}

TEST_F(EditorTest, LockOfAnEndedEditorIsTakenOver) {
    QProcess ended;
    ended.start("/bin/true");
    ASSERT_TRUE(ended.waitForFinished());
    const qint64 deadPid = ended.processId() ? ended.processId() : 999999;
    const QString name = TSingleInstance::LockFileNameFor("zimWandblatt");
    writeFile(name.toStdString(), std::to_string(deadPid > 0 ? deadPid : 999999) + "\nzimWandblatt\n" +
                                      QSysInfo::machineHostName().toStdString() + "\n");
    const TSingleInstance instance("zimWandblatt");
    EXPECT_TRUE(instance.IsFirst());
}

// Without XDG_RUNTIME_DIR the lock goes to a folder of the user's own in the temporary folder:
// a file that another user put where the lock would be in the shared folder cannot stop the
// editor, and a folder of another user's in its place is reported instead of ending silently.
class ForeignLockTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        environment_.unset("XDG_RUNTIME_DIR");
        environment_.set("TMPDIR", shared());
        fs::create_directories(shared());
        fs::permissions(shared(), fs::perms::all | fs::perms::sticky_bit);
    }
    std::string shared() const { return root() + "tmp/"; }
    std::string ownName() const { return shared() + "zimWandblatt-" + std::to_string(::geteuid()); }
    std::string own() const { return ownName() + "/"; }
    static bool AsRoot() { return ::geteuid() == 0; }

    // A lock file as a running program holds it (this very test program, so it runs).
    static void writeLiveLock(const std::string& path) {
        writeFile(path, std::to_string(QCoreApplication::applicationPid()) + "\n" +
                            QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString() +
                            "\n" + QSysInfo::machineHostName().toStdString() + "\n");
    }
};

TEST_F(ForeignLockTest, ALockFileOfAnotherUserInTheSharedFolderDoesNotStopTheEditor) {
    const std::string planted = shared() + "Data_Service_QuirnauzimWandblatt.lock";
    writeLiveLock(planted);
    if (AsRoot())
        ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    const TSingleInstance first("zimWandblatt");
    EXPECT_TRUE(first.IsFirst());
    EXPECT_TRUE(first.Problem().empty());
    EXPECT_EQ(first.LockFileName().toStdString(), own() + "Data_Service_QuirnauzimWandblatt.lock");
    EXPECT_EQ(fs::status(own()).permissions() & fs::perms::all, fs::perms::owner_all);
    // The rule itself still holds in the folder of its own.
    const TSingleInstance second("zimWandblatt");
    EXPECT_FALSE(second.IsFirst());
    EXPECT_TRUE(second.Problem().empty());
}

TEST_F(ForeignLockTest, AFolderInPlaceOfTheUsersOwnIsReported) {
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string problem;
        bool needsRoot;
    };
    const Case cases[] = {
        {"another user's folder",
         [&] {
             fs::create_directories(own());
             ASSERT_EQ(::chown(own().c_str(), 65534, 65534), 0);
         },
         "der Ordner " + ownName() + " gehört einem anderen Benutzer", true},
        {"a folder others may write to",
         [&] {
             fs::create_directories(own());
             fs::permissions(own(), fs::perms::all);
         },
         "in den Ordner " + ownName() + " dürfen auch andere schreiben", false},
        {"a link to a folder of the user's own",
         [&] {
             fs::create_directories(root() + "eigen");
             fs::create_directory_symlink(root() + "eigen", ownName());
         },
         ownName() + " ist kein Ordner", false},
        {"a file", [&] { writeFile(ownName(), "x"); }, ownName() + " ist kein Ordner", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !AsRoot())
            continue;
        c.plant();
        const TSingleInstance instance("zimWandblatt");
        EXPECT_FALSE(instance.IsFirst());
        EXPECT_EQ(instance.Problem(),
                  "Der Editor kann die Sperre gegen einen zweiten Start nicht anlegen: " + c.problem + ".");
        std::error_code ec;
        fs::permissions(own(), fs::perms::owner_all, ec);
        fs::remove_all(ownName(), ec);
    }
}

TEST_F(ForeignLockTest, ARuntimeFolderOfAnotherUserIsNotUsed) {
    if (!AsRoot())
        GTEST_SKIP() << "only root can give a folder to someone else";
    const std::string foreign = root() + "fremd/";
    fs::create_directories(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    writeLiveLock(foreign + "Data_Service_QuirnauzimWandblatt.lock");
    environment_.set("XDG_RUNTIME_DIR", foreign);
    const TSingleInstance instance("zimWandblatt");
    EXPECT_TRUE(instance.IsFirst());
    EXPECT_EQ(instance.LockFileName().toStdString(), own() + "Data_Service_QuirnauzimWandblatt.lock");
}

TEST_F(EditorTest, SecondStartOfTheProgramEndsSilently) {
    const QString program = QCoreApplication::applicationDirPath() + "/../editor/zimWandblatt";
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "zimWandblatt is not built";
    writeData("");
    QStringList args = {QString::fromStdString("/INIFILE=" + dataFile())};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, args);
    ASSERT_TRUE(first.waitForStarted());
    // The first instance holds the lock once its window is up.
    const QString lock = TSingleInstance::LockFileNameFor("zimWandblatt");
    for (int i = 0; i < 200 && !QFileInfo::exists(lock); ++i)
        QTest::qWait(50);
    ASSERT_TRUE(QFileInfo::exists(lock));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, args);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

}  // namespace
}  // namespace zim
