#pragma once

#include <chrono>

#include <QString>
#include <QStringList>

#include "common/SettingsDict.h"

// A lifetime test cut off as a crash or a power cut leaves it, for the tests of resuming one.
namespace InterruptedTest {

struct Made {
    QString record;    // its record, still "running"
    QStringList files; // its data files, in the order of its pixels
};

// A test on these settings (files in their SAVE directory) whose time 0 lies `ago` before now, with
// `rows` whole rows in each data file and a record that was never ended. A failure to make it is a
// test failure.
Made cutOff(const SettingsDict& settings, int rows, std::chrono::seconds ago = std::chrono::seconds(60));

// The pointer of the record as a process that died leaves it: there, its lock free, for the
// start-up question to find.
void leavePointer(const QString& record);

} // namespace InterruptedTest
