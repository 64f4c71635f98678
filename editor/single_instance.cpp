#include "editor/single_instance.h"

#include "editor/main_window.h"
#include "platform/folders.h"

namespace zim {

namespace {

constexpr const char* kNoLock = "Der Editor kann die Sperre gegen einen zweiten Start nicht anlegen: ";

}  // namespace

QString TSingleInstance::LockFileNameFor(const QString& applicationTitle, std::string* problem) {
    const std::string folder = UserRuntimeFolder(problem);
    if (folder.empty())
        return {};
    return QString::fromStdString(folder) + QString::fromLatin1(kMutexPrefix) + applicationTitle +
           QStringLiteral(".lock");
}

TSingleInstance::TSingleInstance(const QString& applicationTitle) {
    std::string problem;
    fileName_ = LockFileNameFor(applicationTitle, &problem);
    if (fileName_.isEmpty()) {
        problem_ = kNoLock + problem + ".";
        return;
    }
    lock_ = std::make_unique<QLockFile>(fileName_);
    // Only an ended owner makes the lock stale: an editor may run for days.
    lock_->setStaleLockTime(0);
    first_ = lock_->tryLock(0);
    // Anything but a lock held by another editor is a fault to report, not a second start.
    if (!first_ && lock_->error() != QLockFile::LockFailedError)
        problem_ = kNoLock + fileName_.toStdString() + " kann nicht geschrieben werden.";
}

}  // namespace zim
