#pragma once
// Runs a built program of the project as a user would and keeps what it said, for the tests
// that start one. Header-only, like the other helpers that need more of Qt than the support
// library links.

#include <QEventLoop>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <string>

namespace zim::test {

struct ProgramRun {
    // -1: still running after a minute (then killed); -2: crashed (Qt's abort is a crash).
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `program` in `environment` and waits for it. The event loop turns meanwhile, so that a
// service of the test's own process (a notification server on its bus) can answer the program.
inline ProgramRun RunBuiltProgram(const QString& program, const QStringList& arguments,
                                  const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    ProgramRun run;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace zim::test
