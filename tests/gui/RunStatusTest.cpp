// The run's progress in the main window's status bar.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "common/Records.h"
#include "gui/RunStatus.h"
#include "models/SettingsDefaults.h"

namespace {

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

TEST(RunStatus, ShowsTheRunsProgressOnlyWhileItRuns) {
    QMainWindow window;
    RunStatus status(window.statusBar());
    // isVisible() also depends on the ancestors, so without a shown window the label would report
    // hidden throughout, and the checks for a hidden label would prove nothing.
    window.show();
    EXPECT_FALSE(status.label()->isVisible());

    SettingsDict sweep = SettingsDefaults::initialCharacterisation();
    sweep.set("SYSTEM", "address", QStringLiteral("127.0.0.9"));
    status.runStarted(RunProgress::Kind::Sweep, sweep);
    EXPECT_TRUE(status.label()->isVisible());
    // The argument is not the position shown: this is the run's first next() call, so the label
    // reads pixel 1 of 4 although "2" is passed.
    status.next("2");
    PixelRecord record;
    record.insert("voltage", QVector<double>{0.0, 0.1, 0.2});
    status.data(QVariant::fromValue(record));
    // Three voltages in the record give point 3. Only the start of the text is compared, because
    // an estimate follows "about".
    EXPECT_TRUE(status.label()->text().startsWith(QString::fromUtf8("Pixel 1 of 4 · point 3 of 11 · about ")))
        << status.label()->text().toStdString();

    // A status tip covers the left of the bar, not the run's progress.
    window.statusBar()->showMessage(QStringLiteral("Search for test systems"));
    EXPECT_TRUE(status.label()->isVisible());

    status.runFinished();
    EXPECT_FALSE(status.label()->isVisible());
    EXPECT_FALSE(status.active());
    status.data(QVariant::fromValue(record)); // late data of a finished run change nothing
    EXPECT_FALSE(status.label()->isVisible());

    SettingsDict life = SettingsDefaults::initialLifetime();
    life.set("SYSTEM", "address", QStringLiteral("COM4"));
    life.set("LIFETIME", "duration", 100.0);
    life.set("LIFETIME", "interval", 30.0);
    status.runStarted(RunProgress::Kind::Lifetime, life);
    // 100 h hold 200 intervals of 30 minutes, and one more cycle makes 201. The same status object
    // served the sweep before, so cycle 0 also shows that nothing is carried over.
    EXPECT_TRUE(status.label()->text().startsWith(
        QString::fromUtf8("Elapsed 0.0 h of 100 h · cycle 0 of 201 · ends about ")))
        << status.label()->text().toStdString();
}

} // namespace
