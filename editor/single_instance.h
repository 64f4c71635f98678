#pragma once
// The editor runs once per user: a lock file in the user's runtime folder, named after the
// mutex name "Data_Service_Quirnau" followed by the application title. A lock left behind by
// a program that has ended is taken over.

#include <QLockFile>
#include <QString>

namespace zim {

class TSingleInstance {
public:
    explicit TSingleInstance(const QString& applicationTitle);
    // True when this instance holds the lock; false when another running editor does.
    bool IsFirst() const { return first_; }
    const QString& LockFileName() const { return fileName_; }

    static QString LockFileNameFor(const QString& applicationTitle);

private:
    QString fileName_;
    QLockFile lock_;
    bool first_ = false;
};

}  // namespace zim
