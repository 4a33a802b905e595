// A file written whole or not at all. The bytes go into a temporary file
// beside the target: a short name of its own in the target's folder, made
// exclusively, so that it fits whatever the target's name is and never
// touches a file that is there. Commit renames it onto the target once
// everything was written; until then the target, if there is one, stays as
// it was, and a file given up (a failed write, the object's end without
// Commit) removes the temporary file and nothing else. A target that is
// there and is no regular file (a folder, a device, a FIFO) is refused.
//
// Every failure keeps its reason (Reason(): the system's text of the
// error, "File too large" for a file size limit, "No space left on
// device" for a full disc).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vorizoutput {

class OutputFile {
public:
    explicit OutputFile(std::filesystem::path target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the temporary file; false with Reason() set when it cannot be
    // made. removedOnSignal: the handlers of EndingSignals in Exit mode
    // remove it (the file is made and named to them with the signals held).
    bool Create(bool removedOnSignal = false);
    // Appends bytes; false with Reason() set once a write failed.
    bool Write(const void* bytes, size_t size);
    // Closes the temporary file and renames it onto the target; false with
    // Reason() set (the temporary file is then left for the end of the
    // object or Discard).
    bool Commit();
    // Removes the temporary file (unless committed).
    void Discard();

    bool Created() const { return folder_ >= 0 && name_[0] != '\0'; }
    // Create failed on what is there under the target's name (a folder, a
    // device, a FIFO), not on the folder.
    bool TargetRefused() const { return targetRefused_; }
    bool Committed() const { return committed_; }
    const std::string& Reason() const { return reason_; }
    const std::filesystem::path& Target() const { return target_; }
    // The target's folder as the user named it ("." for a bare name).
    std::filesystem::path Folder() const;

private:
    bool Fail(int error);
    bool Fail(const char* reason);
    void CloseFile();

    std::filesystem::path target_;
    std::string targetName_;
    int folder_ = -1;
    int file_ = -1;
    char name_[64] = {};
    bool registered_ = false;
    bool committed_ = false;
    bool targetRefused_ = false;
    std::string reason_;
};

}  // namespace vorizoutput
