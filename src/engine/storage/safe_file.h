#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// What reading a small file found.
struct FileRead {
    enum class Status { Missing, Ok, Unusable };
    Status status = Status::Missing;
    std::string bytes;    ///< Ok: the whole file
    std::string problem;  ///< Unusable: why, to follow the file's name in a message
};

/// Reads `path` if it is a regular file (or a link to one) of at most `limit` bytes. Only "does
/// not exist" is Missing; a folder, pipe, device, a file too large or one that cannot be opened
/// or read is Unusable. Never blocks on a pipe and never reads more than `limit` + 1 bytes.
FileRead read_small_file(const std::string& path, std::size_t limit);

/// The steps of an atomic write, in order; a test can make any of them fail.
enum class WriteStep { CreateTemp, Write, Sync, ReadBack, Rename, SyncFolder };
/// Returns the errno that a step of writing `path` should fail with, or 0 to let it run.
using WriteFault = std::function<int(WriteStep step, const std::string& path)>;

/// Replaces `path` with `bytes` so that a crash at any moment leaves either the old file or the
/// new one: a new temporary beside it under a unique name (created exclusively, never following
/// a link), written, synced and read back, renamed over `path`, then the folder synced.
/// Returns "" on success, else what failed; on failure `path` is as it was (unless only the
/// last folder sync failed) and the temporary is gone.
std::string write_file_atomically(const std::string& path, std::string_view bytes, const WriteFault& fault = {});

/// Renames whatever is at `path` to "<path>.bad-<time>" (a name not in use), so it is kept and
/// out of the way. True if it was moved (`moved_to` names where) or had already gone (`moved_to`
/// empty); false with `error` set if it is still there.
bool move_aside(const std::string& path, std::string& moved_to, std::string& error);

/// Removes temporaries of `path` that processes which no longer run left behind (a crash or a
/// kill in the middle of a write). Those of running processes, ours included, are left alone.
void remove_abandoned_temporaries(const std::string& path);

}  // namespace engine
