// A temporary host folder for file tests, mapped to a drive letter; removed
// with everything in it at the end of the test. Resets all process state
// (ResetAllProcessState) on both ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/ProcessState.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32Folder.h"
#include "platform/win32/Win32Path.h"

// Gives a test two views of the same files: drive paths for the code under test, and host paths
// for setup and checks. The helpers work on the host side directly, so they do not depend on the
// Win32 file layer.
class Win32TestFolder {
public:
    explicit Win32TestFolder(char drive = 'T') : drive_(drive) {
        // Runs before the drive is mapped, so that the mapping made below is not wiped by the
        // reset.
        Reset();
        // The process id keeps test programs running side by side apart, and the counter separates
        // folders within one process.
        std::filesystem::path base = std::filesystem::temp_directory_path() /
                                     ("voriz-w32-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        // A crashed run whose process id has been reused may have left a folder of this name.
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
        host_ = base.string();
        Win32SetDriveRoot(drive_, host_.c_str());
    }
    ~Win32TestFolder() {
        // The error_code overloads keep filesystem errors from throwing out of the destructor. If
        // the walk stops early, removal is still attempted.
        std::error_code ec;
        // Give write permission back so that everything can be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(host_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(host_, ec);
        Reset();
    }
    // A copy would delete the folder a second time, possibly while the other object still uses it.
    Win32TestFolder(const Win32TestFolder&) = delete;
    Win32TestFolder& operator=(const Win32TestFolder&) = delete;

    const std::string& Host() const { return host_; }
    std::string Host(const std::string& relative) const { return host_ + "/" + relative; }
    // "T:\" followed by relative (with '\' separators).
    std::string Win(const std::string& relative = "") const { return std::string(1, drive_) + ":\\" + relative; }

    void MakeFolder(const std::string& relative) const { std::filesystem::create_directories(Host(relative)); }
    void MakeFile(const std::string& relative, const std::string& contents = "") const {
        // Parent folders are made first, so "Data/Model.OBJ" also creates "Data".
        std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
        // Binary mode keeps line ends as given, and the temporary stream closes at the end of the
        // statement, so the contents are written out by then.
        std::ofstream(Host(relative), std::ios::binary) << contents;
    }
    // A file that cannot be opened reads as an empty string; use Exists to tell a missing file
    // from an empty one.
    std::string Read(const std::string& relative) const {
        std::ifstream in(Host(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(Host(relative)); }

private:
    static void Reset() { ResetAllProcessState(); }
    // Shared by all folders in the process and not atomic, so folders should be created from one
    // thread at a time.
    static inline int counter_ = 0;
    char drive_;
    std::string host_;
};
