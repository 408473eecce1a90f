#pragma once
// A folder in which no file can be made, renamed or removed while the lock
// lives: read-only for its owner and, since the super-user (who runs the
// tests in CI) writes read-only folders all the same, immutable too.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace lumora::test {

class FolderLock {
public:
    explicit FolderLock(std::string folder) : folder_(std::move(folder)) {
        chmod(folder_.c_str(), 0555);
        held_ = geteuid() != 0 || SetImmutable(true);
    }
    ~FolderLock() {
        if (geteuid() == 0) {
            SetImmutable(false);
        }
        chmod(folder_.c_str(), 0755);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Whether nothing can be written there, even by the super-user.
    bool held() const { return held_; }

private:
    bool SetImmutable(bool on) {
        const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (folder < 0) {
            return false;
        }
        int flags = 0;
        bool done = ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ioctl(folder, FS_IOC_SETFLAGS, &flags) == 0;
        close(folder);
        return done;
    }

    std::string folder_;
    bool held_ = false;
};

}  // namespace lumora::test
