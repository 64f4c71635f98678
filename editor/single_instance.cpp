#include "editor/single_instance.h"

#include "editor/main_window.h"
#include "platform/folders.h"

namespace zim {

QString TSingleInstance::LockFileNameFor(const QString& applicationTitle) {
    return QString::fromStdString(UserRuntimeFolder()) + QString::fromLatin1(kMutexPrefix) +
           applicationTitle + QStringLiteral(".lock");
}

TSingleInstance::TSingleInstance(const QString& applicationTitle)
    : fileName_(LockFileNameFor(applicationTitle)), lock_(fileName_) {
    // Only an ended owner makes the lock stale: an editor may run for days.
    lock_.setStaleLockTime(0);
    first_ = lock_.tryLock(0);
}

}  // namespace zim
