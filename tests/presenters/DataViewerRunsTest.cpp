// The data viewer opening saved runs of the simulated test system: a characterisation sweep with
// hysteresis of two pixels and two lifetime tests of ageing pixels, saved by quarvel-cli.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include "SimulatorFixture.h"
#include "TestSupport.h"
#include "WindowTestSetup.h"
#include "presenters/DataViewerPresenter.h"
#include "views/DataViewer.h"
#include "views/DataViewerPage.h"
#include "views/DataViewerPlot.h"

namespace {

using namespace std::chrono_literals;

QString cliPath() {
    return TestSupport::binaryPath(QStringLiteral("cli/quarvel-cli"));
}

// Returns the path so that the call can stand where a file name is needed. The file is closed on
// return, before another process reads it. EXPECT is used because ASSERT cannot stand in a
// function that returns a value.
QString writeText(const QString& path, const QString& text) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    return path;
}

// Builds a settings file around the given measurement section. The arg() call belongs to the last
// literal alone, so a percent sign in the middle section is left as it is, and pixels may itself
// be "[%1]", to be filled in later. The empty address and the directory that does not exist have
// to be overridden on the command line.
QString profile(const QString& path, const QString& middle, const QString& pixels) {
    return writeText(
        path,
        QStringLiteral("[SYSTEM]\r\naddress = \r\nled_i_range = 0\r\nlux_range = 1\r\nosr = 0\r\n\r\n") +
            middle +
            QStringLiteral("[DEVICE]\r\npixel_list = %1\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n"
                           "[SAVE]\r\nauto_save = 1\r\ndirectory = /nonexistent\r\ndevice = x\r\n\r\n")
                .arg(pixels));
}

// Counts line ends less the header's, so a row still being written does not count until its line
// end is there. A file that does not exist yet gives -1, which keeps a wait for a number of rows
// going.
int rowsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) - 1 : -1;
}

class DataViewerRuns : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test's body from running, so the processes are started
        // only when both programs exist.
        if (!QFile::exists(cliPath()) || !QFile::exists(SimulatorFixture::simulatorPath()))
            GTEST_SKIP() << "quarvel-cli or quarvel-sim not built";
        WindowTestSetup::freshStart();
    }
    QTemporaryDir dir;
};

TEST_F(DataViewerRuns, SavedSimulatorRunsOpenWithTheirFigures) {
    const QString data = dir.filePath("data");
    QDir().mkpath(data);
    // A sweep from 1.5 to 4.5 V and back; two lifetime tests on a simulator that ages its pixels 20000 times
    // faster than the clock, each stopped after ten seconds.
    SimulatorFixture ivlSim;
    // Without noise the figures checked at the end do not vary by chance.
    ASSERT_TRUE(ivlSim.start({"--noise", "0"})) << ivlSim.lastError().toStdString();
    const QString ivlProfile = profile(
        dir.filePath("ivl.ini"),
        "[IVL]\r\nmeas_light = 1\r\nstart_v = 1.5\r\nend_v = 4.5\r\ninc_v = 0.25\r\nsettle_time = 0.0\r\n"
        "hysteresis = 1\r\n\r\n",
        "[1, 2]");
    QProcess ivl;
    // Not waited for here: the sweep runs on its own simulator while the lifetime tests are set up
    // and run.
    ivl.start(cliPath(), {"ivl", "--profile", ivlProfile, "--address", ivlSim.address(), "--directory", data,
                          "--device", "Sweep"});

    const QString lifeProfile = profile(dir.filePath("life.ini"),
                                        "[LIFETIME]\r\nduration = 1.0\r\ninterval = 0.01\r\nhold_v = 3.5\r\n"
                                        "left_axis_label = Current\r\nright_axis_label = Luminance\r\n\r\n",
                                        "[%1]");
    SimulatorFixture lifeSims[2];
    QProcess lifetimes[2];
    // Each lifetime test has a simulator and a settings file of its own, so both can run at once:
    // pixel 4 in the first round, pixel 5 in the second.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(lifeSims[i].start({"--noise", "0", "--time-scale", "20000"}))
            << lifeSims[i].lastError().toStdString();
        const QString pixelProfile = dir.filePath(QStringLiteral("life%1.ini").arg(i));
        QFile::copy(lifeProfile, pixelProfile);
        QFile file(pixelProfile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray text =
            file.readAll().replace("[%1]", QByteArray::number(4 + i).prepend('[').append(']'));
        // The new text is one character shorter, "[4]" for "[%1]". Emptying the file also moves
        // the position back to its start, so nothing of the old text remains.
        file.resize(0);
        file.write(text);
        // Closed before the start, so that the program finds the whole text on disk.
        file.close();
        lifetimes[i].start(cliPath(), {"lifetime", "--profile", pixelProfile, "--address",
                                       lifeSims[i].address(), "--directory", data, "--device", "Aged"});
    }
    const QString life4 = QDir(data).filePath("Aged Pixel 4 Lifetime.csv");
    const QString life5 = QDir(data).filePath("Aged Pixel 5 Lifetime.csv");
    // Sixteen rows in each file is also the least that the figures are checked for below.
    ASSERT_TRUE(TestSupport::waitFor([&] { return rowsOf(life4) >= 16 && rowsOf(life5) >= 16; }, 2min));
    for (QProcess& run : lifetimes) {
        run.terminate();
        ASSERT_TRUE(run.waitForFinished(60000));
        // 143 is 128 + 15, the customary exit code for a program ended by SIGTERM, which
        // terminate() sends.
        EXPECT_EQ(run.exitCode(), 143) << run.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(ivl.waitForFinished(180000));
    ASSERT_EQ(ivl.exitCode(), 0) << ivl.readAllStandardError().toStdString();

    DataViewer viewer;
    DataViewerPresenter presenter(&viewer);
    viewer.show();
    QSignalSpy opened(&presenter, &DataViewerPresenter::opened_signal);
    QStringList files;
    // Sorted by name, which fixes the order of the check boxes: both "Aged" files come before both
    // "Sweep" files, each pair by pixel.
    for (const QString& name : QDir(data).entryList({"*.csv"}, QDir::Files, QDir::Name))
        files << QDir(data).filePath(name);
    // One file for each of the four pixels; any other CSV file in the folder would be opened too
    // and upset the counts.
    ASSERT_EQ(files.size(), 4) << files.join(", ").toStdString();
    presenter.open(files);
    ASSERT_TRUE(TestSupport::waitFor([&] { return opened.count() == 1; }, 60s));
    // No dialog means that none of the files was refused or found cut short, though two of the
    // runs were stopped midway.
    EXPECT_EQ(viewer.problemDialog(), nullptr);

    const DataViewerPage* sweeps = viewer.ivl_page;
    ASSERT_EQ(sweeps->file_checks.size(), 2);
    EXPECT_EQ(sweeps->file_checks.at(0)->text(), "Sweep Pixel 1");
    for (const FileAnalysis& file : presenter.files(DataKind::Ivl)) {
        const IvlFigures* f = file.ivl();
        ASSERT_NE(f, nullptr);
        // The simulated pixels light near 2.6 V, and run back down a hysteresis sweep.
        ASSERT_TRUE(f->turn_on_v.has_value()) << file.path.toStdString();
        EXPECT_GT(*f->turn_on_v, 2.0);
        EXPECT_LT(*f->turn_on_v, 3.0);
        EXPECT_TRUE(f->hysteresis.has_value());
        ASSERT_TRUE(f->max_ce.has_value());
        EXPECT_GT(f->max_ce->value, 10.0);
        EXPECT_TRUE(f->ce_at[0].has_value()); // 100 cd/m² on the way up
    }
    EXPECT_EQ(sweeps->figures->rowCount(), 2);

    const DataViewerPage* aged = viewer.lifetime_page;
    ASSERT_EQ(aged->file_checks.size(), 2);
    EXPECT_EQ(aged->file_checks.at(1)->text(), "Aged Pixel 5");
    EXPECT_EQ(aged->figures->rowCount(), 2);
    for (const FileAnalysis& file : presenter.files(DataKind::Lifetime)) {
        const LifetimeFigures* f = file.lifetime();
        ASSERT_NE(f, nullptr);
        EXPECT_GE(f->rows, 16);
        // 500 h at 20000 times: τ ≈ 90 s of the test, so 95 % falls within its ten seconds.
        ASSERT_TRUE(f->lt[0].has_value()) << file.path.toStdString();
        EXPECT_FALSE(f->lt[0]->extrapolated);
        EXPECT_TRUE(f->fit.has_value());
        // Index 4 is LT50. With a plain exponential of τ = 90 s it falls at 90·ln 2, about 62 s,
        // far beyond the rows recorded, so it has to come from the fit.
        ASSERT_TRUE(f->lt[4].has_value());
        EXPECT_TRUE(f->lt[4]->extrapolated);
    }
}

} // namespace
