#ifndef PARLAN_TESTS_DESKTOP_MAINFORM_FIXTURE_H
#define PARLAN_TESTS_DESKTOP_MAINFORM_FIXTURE_H

// A test of the main window over both engines, registered in the test's scratch registry.

#include <gtest/gtest.h>

#include <memory>

#include "desktop/app/MainForm.h"
#include "tests/e2e/engine_fixture.h"

namespace parlan::testing {

class MainWindowTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(registerEngines(), 0);
    }
    // The window holds engine objects; they go before the scratch registry and folders do.
    void TearDown() override {
        window_.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<desktop::Tmainform> window_;
};

}  // namespace parlan::testing

#endif
