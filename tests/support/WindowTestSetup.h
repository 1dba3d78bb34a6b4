#pragma once

#include <gtest/gtest.h>

// What a main window built outside the program's own start-up needs first: the compiled-in
// resources and the program's identity, which names its settings store.
namespace WindowTestSetup {

// Registers the resources and sets the organisation and application names as the program does.
void identify();
// identify(), then empties the settings store so that every window starts as on a first start.
void freshStart();

} // namespace WindowTestSetup

// A test fixture whose every test starts from freshStart().
class FreshWindowTest : public ::testing::Test {
protected:
    void SetUp() override { WindowTestSetup::freshStart(); }
};
