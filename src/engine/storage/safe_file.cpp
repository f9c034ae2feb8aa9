#include "engine/storage/safe_file.h"
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {

namespace {

std::string error_text(int e) { return std::strerror(e); }

const char* not_a_file(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    return "is not a regular file";
}

std::string folder_of(const std::string& path) {
    fs::path dir = fs::path(path).parent_path();
    return dir.empty() ? "." : dir.string();
}

// "<path>.tmp-<pid>-<n>": the pid keeps two running copies of the game apart, and lets a later
// start tell which leftovers belong to a process that has gone.
const std::string kTempMark = ".tmp-";

std::string temporary_name(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + kTempMark + std::to_string(long(::getpid())) + "-" + std::to_string(counter++);
}

bool write_all(int fd, std::string_view s) {
    std::size_t off = 0;
    while (off < s.size()) {
        ssize_t n = ::write(fd, s.data() + off, s.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        off += std::size_t(n);
    }
    return true;
}

// Reads the file back from the start; true if it holds exactly `expected`.
bool reads_back_as(int fd, std::string_view expected) {
    std::string got(expected.size() + 1, '\0');
    std::size_t off = 0;
    while (off < got.size()) {
        ssize_t n = ::pread(fd, got.data() + off, got.size() - off, off_t(off));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        off += std::size_t(n);
    }
    if (off == expected.size() && std::string_view(got.data(), off) == expected) return true;
    errno = EIO;  // the disk gave back something other than what was written
    return false;
}

}  // namespace

FileRead read_small_file(const std::string& path, std::size_t limit) {
    FileRead r;
    // Non-blocking, so a pipe at the path cannot stall the start; fstat then turns it away.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return r;
        r.status = FileRead::Status::Unusable;
        r.problem = "cannot be opened (" + error_text(errno) + ")";
        return r;
    }
    r.status = FileRead::Status::Unusable;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.problem = "cannot be examined (" + error_text(errno) + ")";
    } else if (!S_ISREG(st.st_mode)) {
        r.problem = not_a_file(st.st_mode);
    } else {
        // Read one byte past the limit so that a file which grows while being read is still caught.
        std::string bytes(limit + 1, '\0');
        std::size_t got = 0;
        int err = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            if (n == 0) break;
            got += std::size_t(n);
        }
        if (err) r.problem = "cannot be read (" + error_text(err) + ")";
        else if (got > limit) r.problem = "is larger than " + std::to_string(limit) + " bytes";
        else {
            bytes.resize(got);
            r.bytes = std::move(bytes);
            r.status = FileRead::Status::Ok;
        }
    }
    ::close(fd);
    return r;
}

std::string write_file_atomically(const std::string& path, std::string_view bytes, const WriteFault& fault) {
    // A step that the test hook fails behaves as if its system call had failed with that error.
    auto injected = [&](WriteStep step) {
        int e = fault ? fault(step, path) : 0;
        if (e) errno = e;
        return e != 0;
    };

    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = temporary_name(path);
        if (injected(WriteStep::CreateTemp)) break;
        // Exclusive and not following links: whatever already has this name is never written through.
        fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;  // EEXIST: a leftover with this name; take the next
    }
    if (fd < 0) return "cannot create " + tmp + ": " + error_text(errno);

    auto fail = [&](const char* what) {
        int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return std::string(what) + ": " + error_text(e);
    };
    if (injected(WriteStep::Write) || !write_all(fd, bytes)) return fail("write");
    if (injected(WriteStep::Sync) || ::fsync(fd) != 0) return fail("fsync");
    if (injected(WriteStep::ReadBack) || !reads_back_as(fd, bytes)) return fail("reading it back");
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        return "close: " + error_text(e);
    }
    if (injected(WriteStep::Rename) || ::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        return "rename: " + error_text(e);
    }
    // The rename is only durable once the folder's entry is on the disk.
    std::string dir = folder_of(path);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return "opening the folder to sync it: " + error_text(errno);
    bool synced = !injected(WriteStep::SyncFolder) && (::fsync(dfd) == 0 || errno == EINVAL);  // EINVAL: cannot sync folders here
    int e = errno;
    ::close(dfd);
    if (!synced) return "fsync of the folder: " + error_text(e);
    return "";
}

bool move_aside(const std::string& path, std::string& moved_to, std::string& error) {
    std::string stamp = path + ".bad-" + std::to_string(long(std::time(nullptr)));
    std::string target = stamp;
    std::error_code ec;
    for (int i = 1; fs::exists(fs::symlink_status(target, ec)); ++i) target = stamp + "-" + std::to_string(i);
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        if (errno == ENOENT) {  // another copy of the game moved it first
            moved_to.clear();
            return true;
        }
        error = error_text(errno);
        return false;
    }
    moved_to = target;
    return true;
}

void remove_abandoned_temporaries(const std::string& path) {
    fs::path p(path);
    std::string prefix = p.filename().string() + kTempMark;
    std::error_code ec;
    for (fs::directory_iterator it(folder_of(path), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid <= 0 || pid == long(::getpid())) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // still running, or cannot tell
        ::unlink(it->path().c_str());  // the name itself: a link there is removed, never followed
    }
}

}  // namespace engine
