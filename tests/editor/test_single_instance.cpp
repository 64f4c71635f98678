// The single instance: the lock of the running editor, which a second one does not get and
// which is taken over from an editor that ended, and a second start of the program that ends
// without a word.

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

#include "editor/editor_test_support.h"
#include "editor/single_instance.h"

namespace zim {
namespace {

using test::EditorTest;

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
