// A check of a class that a module registers with the host's class system.
#pragma once

#include <gtest/gtest.h>

#include "platform/host/GRTTIObject.h"
#include "platform/host/GString.h"
#include "platform/host/HostModule.h"

// A class of the module registered by name, checked against its base, its
// module and its caption (string 64500; null: none); null when not found.
inline const GMetaClass* ExpectModuleClass(const char* name, const GMetaClass* base, const char* caption,
                                           HINSTANCE instance) {
    const GMetaClass* meta = GMetaClass::Find(name);
    EXPECT_NE(meta, nullptr) << name;
    if (!meta) return nullptr;
    EXPECT_EQ(meta->base(), base);
    EXPECT_EQ(meta->hinstance(), instance);
    GString text;
    EXPECT_EQ(meta->caption(text), caption != nullptr);
    if (caption) {
        EXPECT_STREQ(text.str, caption);
    }
    return meta;
}
