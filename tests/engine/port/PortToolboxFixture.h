// Fixture of the tests of the port's toolbox services: fresh process state
// on both ends and the port resource file built from data/ open (its alert
// and dialog templates and string lists 25 and 27).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/ProcessState.h"
#include "engine/port/PortStateTesting.h"
#include "platform/toolbox/ToolboxStringList.h"

class PortToolboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        ASSERT_GE(ToolboxSetPortResourceFileAtHostPath(VORIZ_PORT_RESOURCE_FILE), 0);
    }
    void TearDown() override {
        ToolboxSetPortResourceFile(nullptr);
        ResetAllProcessState();
    }

    PortStateScope state_;
};
