#pragma once
// The editor runs once per user: a lock file in the user's runtime folder (platform/folders.h:
// $XDG_RUNTIME_DIR, else a folder of the user's own in the temporary folder), named after the
// mutex name "Data_Service_Quirnau" followed by the application title. A lock left behind by
// a program that has ended is taken over. The lock never lies plainly in the shared temporary
// folder, where any user's file of that name would make the editor end at its start.

#include <QLockFile>
#include <QString>

#include <memory>
#include <string>

namespace zim {

class TSingleInstance {
public:
    explicit TSingleInstance(const QString& applicationTitle);
    // True when this instance holds the lock; false when another running editor does, or when
    // no lock could be made (Problem() then says why).
    bool IsFirst() const { return first_; }
    // Why no lock could be made, as a message for the user; empty when one could.
    const std::string& Problem() const { return problem_; }
    const QString& LockFileName() const { return fileName_; }

    // Empty, with the reason in `problem`, when the user has no runtime folder.
    static QString LockFileNameFor(const QString& applicationTitle, std::string* problem = nullptr);

private:
    QString fileName_;
    std::unique_ptr<QLockFile> lock_;
    std::string problem_;
    bool first_ = false;
};

}  // namespace zim
