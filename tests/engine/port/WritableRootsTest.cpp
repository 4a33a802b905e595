/*
 * Checks which Windows paths count as writable. Nothing is writable until a root folder is added;
 * then paths at or below it are, compared without regard to case, until the roots are cleared.
 */
#include "engine/port/WritableRoots.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/engine/port/PortFilesFixture.h"

namespace {

using WritableRootsTest = PortFilesTest;

TEST_F(WritableRootsTest, PathsInsideTheFoldersInAnyCase) {
    folder_.MakeFolder("Voriz/Runtime");
    folder_.MakeFolder("Vorizz");
    folder_.MakeFolder("Other");
    // The link's path lies inside the root by its text, while its target lies outside.
    ASSERT_EQ(::symlink(folder_.Host("Other").c_str(), folder_.Host("Voriz/Link").c_str()), 0);
    EXPECT_FALSE(PortIsWritablePath(folder_.Win("Voriz\\figure.rsr").c_str()));  // none at start
    PortAddWritableRoot(folder_.Win("VORIZ").c_str());
    // Neither call may add a root; an empty one that matched every path would make "Other"
    // writable below.
    PortAddWritableRoot(nullptr);
    PortAddWritableRoot("");

    // Voriz\New is never created: a path need not exist to be writable.
    struct Case {
        const char* path;
        bool writable;
    } cases[] = {
        {"Voriz", true},
        {"voriz\\RUNTIME\\Figure.rsr", true},
        {"Voriz\\New\\figure.rsr", true},
        {"Vorizz\\figure.rsr", false},            // a longer name, not a folder inside
        {"Voriz\\..\\Other\\figure.rsr", false},  // climbs out
        {"Voriz\\Link\\figure.rsr", false},       // a link that leads out
        {"Other\\figure.rsr", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PortIsWritablePath(folder_.Win(c.path).c_str()), c.writable);
    }
    EXPECT_FALSE(PortIsWritablePath(nullptr));
    PortClearWritableRoots();
    EXPECT_FALSE(PortIsWritablePath(folder_.Win("Voriz\\figure.rsr").c_str()));
}

}  // namespace
