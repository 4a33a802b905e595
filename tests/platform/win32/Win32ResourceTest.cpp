/*
 * Exercises the per-module resource store: bytes are registered with Win32SetModuleResource and
 * read back through the Win32 find, size, load and lock calls. The first test checks which
 * combinations of module, name and type reach a record. The second follows one HRSRC while its
 * record is replaced, emptied and removed, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/Win32Module.h"
#include "platform/win32/Win32ModuleTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

using Win32ResourceTest = Win32UserTest;

// Makes a handle out of a plain number. The tests use it only as a key that tells modules apart,
// so no library has to be loaded.
HMODULE FakeModule(uintptr_t value) { return reinterpret_cast<HMODULE>(value); }

TEST_F(Win32ResourceTest, ResourcesBelongToTheirModule) {
    const HMODULE plugin = FakeModule(0x5000);
    Win32SetModuleResource(plugin, "FDIB", MakeIntResource(108), "BMxyz", 5);
    Win32SetModuleResource(nullptr, RT_BITMAP, MakeIntResource(108), "exe", 3);
    struct Case {
        const char* label;
        HMODULE module;
        const char* name;
        const char* type;
        const char* bytes;  // null: absent
    };
    const Case cases[] = {
        {"the plug-in's by number", plugin, MakeIntResource(108), "FDIB", "BMxyz"},
        {"type ignores case", plugin, MakeIntResource(108), "fdib", "BMxyz"},
        {"\"#108\" names number 108", plugin, "#108", "FDIB", "BMxyz"},
        {"null module is the executable", nullptr, MakeIntResource(108), RT_BITMAP, "exe"},
        {"the executable by handle", GetModuleHandleA(nullptr), MakeIntResource(108), RT_BITMAP, "exe"},
        {"another type", plugin, MakeIntResource(108), RT_BITMAP, nullptr},
        {"another number", plugin, MakeIntResource(109), "FDIB", nullptr},
        {"an unknown module", FakeModule(0x6000), MakeIntResource(108), "FDIB", nullptr},
    };
    for (const Case& c : cases) {
        HRSRC found = FindResourceA(c.module, c.name, c.type);
        if (!c.bytes) {
            EXPECT_EQ(found, nullptr) << c.label;
            continue;
        }
        // Fatal, because the size and byte checks below need a real record.
        ASSERT_NE(found, nullptr) << c.label;
        const uint32_t size = SizeofResource(c.module, found);
        // The sample bytes hold no embedded zero, so strlen gives the registered size: 5 for
        // "BMxyz", 3 for "exe".
        EXPECT_EQ(size, std::strlen(c.bytes)) << c.label;
        const void* data = LockResource(LoadResource(c.module, found));
        ASSERT_NE(data, nullptr) << c.label;
        EXPECT_EQ(std::memcmp(data, c.bytes, size), 0) << c.label;
        // In Win32 FreeResource answers FALSE for success, so this expects the release to succeed.
        EXPECT_FALSE(FreeResource(LoadResource(c.module, found))) << c.label;
    }
    // Both modules own a number 108; removing the plug-in's must leave the executable's in place.
    Win32RemoveModuleResources(plugin);
    EXPECT_EQ(FindResourceA(plugin, MakeIntResource(108), "FDIB"), nullptr);
    EXPECT_NE(FindResourceA(nullptr, MakeIntResource(108), RT_BITMAP), nullptr);
}

TEST_F(Win32ResourceTest, ReplacingAndRemovingKeepTheStoreConsistent) {
    Win32SetModuleResource(nullptr, "DATA", "Named", "one", 3);
    HRSRC first = FindResourceA(nullptr, "NAMED", "data");
    ASSERT_NE(first, nullptr);
    // The name differs only in case, so it hits the same record: the held handle stays good and
    // its size goes from 3 to 6.
    Win32SetModuleResource(nullptr, "DATA", "named", "second", 6);
    EXPECT_EQ(FindResourceA(nullptr, "Named", "DATA"), first) << "replaced in place";
    EXPECT_EQ(SizeofResource(nullptr, first), 6u);
    Win32SetModuleResource(nullptr, "DATA", "Named", "", 0);
    EXPECT_EQ(SizeofResource(nullptr, first), 0u);
    EXPECT_NE(LoadResource(nullptr, first), nullptr) << "an empty resource still has an address";
    // Null bytes remove the record, while the empty string with size 0 above kept it with no
    // content.
    Win32SetModuleResource(nullptr, "DATA", "Named", nullptr, 0);
    EXPECT_EQ(FindResourceA(nullptr, "Named", "DATA"), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, first), 0u) << "a removed record is not read";
    EXPECT_EQ(LoadResource(nullptr, first), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, nullptr, "DATA"), nullptr);
}

}  // namespace
