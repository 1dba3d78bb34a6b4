// The data viewer on its real widgets, used as a person uses it: files chosen in the file dialog
// or dropped on the window, curves shown and hidden with their check boxes, the table of figures
// with its marks, copied and saved, and files that cannot be read named with their line.
#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "TestSupport.h"
#include "WindowTestSetup.h"
#include "plots/CursorReadout.h"
#include "plots/LifetimeCurve.h"
#include "plots/PixelLegendItem.h"
#include "plots/PlotMenu.h"
#include "presenters/DataViewerPresenter.h"
#include "util/DataFiles.h"
#include "util/FileFunctions.h"
#include "util/ZelvanWidgets.h"
#include "views/DataViewer.h"
#include "views/DataViewerPage.h"
#include "views/DataViewerPlot.h"

namespace {

using namespace std::chrono_literals;

// An IVL sweep up to `top` volts and back, luminance 100·(V − 2)² above 2 V: 1 cd/m² at 2.1 V.
QString writeIvl(const QString& folder, const QString& name, double top) {
    PixelRecord record;
    QVector<double> v, i, l, zero, ce, pe;
    auto add = [&](double volts) {
        const double lum = volts > 2.0 ? 100.0 * (volts - 2.0) * (volts - 2.0) : 0.0;
        v << volts;
        i << 1e-4 * volts * volts;
        l << lum;
        zero << 0.0;
        ce << lum / (1e-4 * volts * volts + 1e-9);
        pe << lum / (volts + 1.0);
    };
    for (int k = 0; k <= int(top * 10); ++k)
        add(k / 10.0);
    for (int k = int(top * 10) - 1; k >= 0; --k)
        add(k / 10.0);
    record.insert("voltage", v);
    record.insert("Current", i);
    record.insert("Illuminance", zero);
    record.insert("Luminance", l);
    record.insert("White Count", zero);
    record.insert("Current Efficiency", ce);
    record.insert("Power Efficiency", pe);
    const QString path = QDir(folder).filePath(name);
    FileFunctions::saveToCsv(DataFiles::ivlDataHeader(), path);
    FileFunctions::appendToCsv(DataFiles::ivlDataColumns(record), path);
    return path;
}

// A lifetime file of `rows` rows a minute apart, L = 1000·exp(−t/τ), written in one go.
QString writeLifetime(const QString& folder, const QString& name, int rows, double tauHours,
                      const QByteArray& tail = {}) {
    QByteArray text = FileFunctions::csvText(DataFiles::lifetimeDataHeader());
    for (int k = 0; k < rows; ++k) {
        const double t = 60.0 * k;
        const double l = 1000.0 * std::exp(-t / 3600.0 / tauHours);
        PointRecord row{{"time", t},
                        {"voltage", 3.5},
                        {"Current", 0.005},
                        {"Illuminance", l},
                        {"Luminance", l},
                        {"White Count", std::round(l * 5)},
                        {"Current Efficiency", l / 50.0},
                        {"Power Efficiency", l / 175.0}};
        text += FileFunctions::csvText(DataFiles::lifetimeDataRow(row));
    }
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text + tail);
    return path;
}

QStringList checkTexts(const DataViewerPage* page) {
    QStringList texts;
    for (const QCheckBox* check : page->file_checks)
        texts << check->text();
    return texts;
}

QStringList legendLabels(const DataViewerPlot* plot) {
    QStringList labels;
    for (int i = 0; i < plot->plot->legend->itemCount(); ++i)
        if (auto* item = qobject_cast<PixelLegendItem*>(plot->plot->legend->item(i)))
            labels << item->label();
    return labels;
}

QString cell(const DataViewerPage* page, int row, const QString& header) {
    for (int c = 0; c < page->figures->columnCount(); ++c)
        if (page->figures->horizontalHeaderItem(c)->text() == header)
            return page->figures->item(row, c) ? page->figures->item(row, c)->text() : QString();
    return QStringLiteral("<no column %1>").arg(header);
}

class DataViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowTestSetup::freshStart();
        viewer.show();
    }

    // Opens the files through "Open Data Files..." as a person does: the button, then the names
    // typed into the dialog's file name field and Enter.
    void openInDialog(const QStringList& paths) {
        viewer.open_button->click();
        QFileDialog* dialog = viewer.fileDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(TestSupport::waitFor([&] { return dialog->isVisible(); }));
        dialog->setDirectory(QFileInfo(paths.front()).absolutePath());
        QStringList names;
        for (const QString& path : paths)
            names << QStringLiteral("\"%1\"").arg(QFileInfo(path).fileName());
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(names.join(QLatin1Char(' ')));
        QTest::keyClick(field, Qt::Key_Return);
        waitUntilOpened();
    }

    // Until the files are read and handed to the viewer, and what that queued for the plots (the
    // legend, the curves of a long test) is done.
    void waitUntilOpened() {
        ASSERT_TRUE(TestSupport::waitFor(
            [&] {
                return opened.count() > 0 && !presenter.busy() && viewer.ivl_page->plot->curvesReady() &&
                       viewer.lifetime_page->plot->curvesReady();
            },
            60s));
        QCoreApplication::processEvents();
        opened.clear();
    }

    QTemporaryDir dir;
    DataViewer viewer;
    DataViewerPresenter presenter{&viewer};
    QSignalSpy opened{&presenter, &DataViewerPresenter::opened_signal};
};

TEST_F(DataViewerTest, FilesChosenInTheDialogOpenInTheirTabsWithCurvesLegendAndTable) {
    const QString a = writeIvl(dir.path(), "Dev A Pixel 1.csv", 4.0);
    const QString b = writeIvl(dir.path(), "Dev A Pixel 2 (2).csv", 3.0);
    const QString life = writeLifetime(dir.path(), "Dev B Pixel 3 Lifetime.csv", 120, 10.0);
    openInDialog({a, life, b});

    EXPECT_EQ(viewer.tabs->tabText(0), "IVL");
    EXPECT_EQ(viewer.tabs->tabText(1), "Lifetime");
    DataViewerPage* ivl = viewer.ivl_page;
    // In the order chosen, named by device label, pixel and the file's number.
    EXPECT_EQ(checkTexts(ivl), (QStringList{"Dev A Pixel 1", "Dev A Pixel 2 (2)"}));
    EXPECT_EQ(legendLabels(ivl->plot), checkTexts(ivl));
    ASSERT_EQ(ivl->plot->fileCount(), 2);
    // Up to 4 V and back in 0.1 V steps: 81 points, the return leg kept in order.
    EXPECT_EQ(static_cast<QCPCurve*>(ivl->plot->primaryCurve(0))->data()->size(), 81);
    EXPECT_TRUE(ivl->plot->primaryCurve(0)->visible());
    ASSERT_EQ(ivl->figures->rowCount(), 2);
    EXPECT_EQ(ivl->figures->item(0, 0)->text(), "Dev A Pixel 1");
    EXPECT_EQ(cell(ivl, 0, "Turn-on (V)"), "2.1");
    EXPECT_EQ(cell(ivl, 1, "Max L (cd/m^2)"), "100");

    DataViewerPage* lifetime = viewer.lifetime_page;
    EXPECT_EQ(checkTexts(lifetime), QStringList{"Dev B Pixel 3"});
    // τ = 10 h over 119 minutes: LT95 = 10·ln(1/0.95) h from the data, LT50 projected.
    ASSERT_EQ(lifetime->figures->rowCount(), 1);
    const QString lt95 = cell(lifetime, 0, "LT95 (h)");
    EXPECT_TRUE(lt95.endsWith(" h")) << lt95.toStdString();
    EXPECT_NEAR(lt95.section(' ', 0, 0).toDouble(), 10.0 * std::log(1 / 0.95), 1e-4);
    // Exact data: the interval has no width.
    const QString lt50 = cell(lifetime, 0, "LT50 (h)");
    EXPECT_TRUE(lt50.endsWith(" (6.93\u20136.93) *")) << lt50.toStdString();
    EXPECT_TRUE(lifetime->notes_label->text().contains("projected from the stretched-exponential fit"));

    // Named for the accessibility tree by their texts, as on the measurement tabs.
    for (DataViewerPage* page : {ivl, lifetime}) {
        for (const QCheckBox* check : page->file_checks)
            EXPECT_EQ(check->accessibleName(), check->text());
        EXPECT_EQ(page->copy_button->text(), "Copy Table");
        EXPECT_EQ(page->save_button->text(), "Save Table As...");
        EXPECT_EQ(page->plot->left_box->accessibleName(), "Primary Axis Units");
        EXPECT_EQ(page->plot->right_box->accessibleName(), "Secondary Axis Units");
    }
    EXPECT_EQ(ivl->figures->accessibleName(), "IVL Figures");
    EXPECT_EQ(viewer.open_button->text(), "Open Data Files...");
}

TEST_F(DataViewerTest, ALogarithmicAxisLeavesOutZerosAndTheReadoutKeepsToTheFilesRows) {
    openInDialog({writeIvl(dir.path(), "Log Pixel 1.csv", 3.0)});
    DataViewerPlot* plot = viewer.ivl_page->plot;
    auto* curve = static_cast<QCPCurve*>(plot->primaryCurve(0));
    // Up to 3 V and back: 61 rows, the current 0 at 0 V at both ends.
    ASSERT_EQ(curve->data()->size(), 61);
    const QString first = plot->readout(curve, 1);
    EXPECT_TRUE(first.startsWith("Log Pixel 1\n" + CursorReadout::valueText(0.1, "V") + "\nCurrent: "))
        << first.toStdString();

    plot->plot_menu->log_left_action->trigger();
    ASSERT_EQ(curve->data()->size(), 59);
    // Point 0 is now the row at 0.1 V, and the last point the row before the last.
    EXPECT_EQ(plot->readout(curve, 0), first);
    EXPECT_EQ(plot->readout(curve, 58), plot->readout(plot->secondaryCurve(0), 59));
    plot->plot_menu->log_left_action->trigger();
    EXPECT_EQ(curve->data()->size(), 61);

    // The lifetime plot reads off hours.
    openInDialog({writeLifetime(dir.path(), "Hours Pixel 2 Lifetime.csv", 90, 10.0)});
    DataViewerPlot* hours = viewer.lifetime_page->plot;
    EXPECT_TRUE(hours->readout(hours->primaryCurve(0), 60).startsWith("Hours Pixel 2\n1.000 h\nCurrent: "))
        << hours->readout(hours->primaryCurve(0), 60).toStdString();
}

TEST_F(DataViewerTest, ACheckBoxHidesAndShowsItsFilesCurvesAndLegendEntry) {
    openInDialog({writeIvl(dir.path(), "D Pixel 1.csv", 4.0), writeIvl(dir.path(), "D Pixel 2.csv", 3.5)});
    DataViewerPage* page = viewer.ivl_page;
    QCheckBox* first = page->file_checks.at(0);
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(5, first->height() / 2));
    EXPECT_FALSE(first->isChecked());
    EXPECT_FALSE(page->plot->primaryCurve(0)->visible());
    EXPECT_FALSE(page->plot->secondaryCurve(0)->visible());
    EXPECT_TRUE(page->plot->primaryCurve(1)->visible());
    EXPECT_EQ(legendLabels(page->plot), QStringList{"D Pixel 2"});
    // The table keeps every file.
    EXPECT_EQ(page->figures->rowCount(), 2);

    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(5, first->height() / 2));
    EXPECT_TRUE(page->plot->primaryCurve(0)->visible());
    EXPECT_EQ(legendLabels(page->plot), (QStringList{"D Pixel 1", "D Pixel 2"}));
    // The secondary axis' check box takes every dashed curve away.
    page->plot->right_check->click();
    EXPECT_FALSE(page->plot->secondaryCurve(0)->visible());
    EXPECT_FALSE(page->plot->secondaryCurve(1)->visible());
    EXPECT_TRUE(page->plot->primaryCurve(1)->visible());
}

TEST_F(DataViewerTest, FilesThatCannotBeReadAreNamedWithTheirLineAndTheOthersOpen) {
    const QString good = writeIvl(dir.path(), "Good Pixel 1.csv", 4.0);
    const QString bad = QDir(dir.path()).filePath("Bad Pixel 2.csv");
    QFile::copy(good, bad);
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("1.0,2.0,3.0,four,5.0,6.0,7.0\r\n");
    }
    const QString cut =
        writeLifetime(dir.path(), "Cut Pixel 4 Lifetime.csv", 30, 5.0, "1800.0,3.5,0.005,990.0,99");
    const QString settings = QDir(dir.path()).filePath("Dev IVL Settings.csv");
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Current Range,0\r\nLux Range,1\r\n");
    }
    openInDialog({good, bad, cut, settings});

    ASSERT_NE(viewer.problemDialog(), nullptr);
    EXPECT_TRUE(viewer.problemDialog()->isVisible());
    EXPECT_FALSE(viewer.problemDialog()->isModal());
    const QString text = viewer.problemDialog()->text();
    EXPECT_TRUE(
        text.contains(bad + ", line 83: the cell \"four\" in column \"Luminance (cd/m^2)\" is not a number."))
        << text.toStdString();
    EXPECT_TRUE(text.contains(settings + ", line 1: this is not an IVL or lifetime data file"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(cut + ", line 32: the line is cut short")) << text.toStdString();
    EXPECT_EQ(checkTexts(viewer.ivl_page), QStringList{"Good Pixel 1"});
    EXPECT_EQ(checkTexts(viewer.lifetime_page), QStringList{"Cut Pixel 4"});
    EXPECT_EQ(cell(viewer.lifetime_page, 0, "Rows"), "30");
}

TEST_F(DataViewerTest, FilesDroppedOnTheWindowOpen) {
    const QString life = writeLifetime(dir.path(), "Drop Pixel 5 Lifetime.csv", 20, 3.0);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(life)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&viewer, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&viewer, &drop);
    waitUntilOpened();
    EXPECT_EQ(checkTexts(viewer.lifetime_page), QStringList{"Drop Pixel 5"});
    EXPECT_EQ(viewer.tabs->currentWidget(), viewer.lifetime_page);

    // Something other than files is not taken.
    QMimeData text;
    text.setText("Drop Pixel 5 Lifetime.csv");
    QDragEnterEvent other(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    other.setAccepted(false);
    QApplication::sendEvent(&viewer, &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(DataViewerTest, ProjectionsAreMarkedAndThoseBeyondTheCapWarnedOfThenCopiedAndSaved) {
    // τ = 50 h over 2 hours: every LTx projected, LT70 (17.8 h) and LT50 beyond six times the
    // duration.
    openInDialog({writeLifetime(dir.path(), "Long Pixel 6 Lifetime.csv", 121, 50.0)});
    DataViewerPage* page = viewer.lifetime_page;
    const QString lt50 = cell(page, 0, "LT50 (h)");
    EXPECT_TRUE(lt50.endsWith("*!")) << lt50.toStdString();
    EXPECT_TRUE(page->warning_label->isVisible());
    EXPECT_TRUE(page->warning_label->text().contains("Long Pixel 6: LT70, LT50 projected beyond 6 times"))
        << page->warning_label->text().toStdString();

    page->copy_button->click();
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("File\tL0 (cd/m^2)\t"));
    EXPECT_TRUE(lines[0].endsWith("\tProjected\tBeyond 6x Duration\tCoarse\tWithheld"));
    EXPECT_TRUE(lines[0].contains("\tLT50 (h)\tLT50 Low (h)\tLT50 High (h)\t"));
    EXPECT_TRUE(lines[1].startsWith("Long Pixel 6\t1000.0\t0.0\t2.0\t121\t")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\tLT95 LT90 LT80 LT70 LT50\tLT70 LT50\t\t")) << lines[1].toStdString();

    // "Save Table As..." asks for the file, then writes the same table as CSV.
    const QString saved = QDir(dir.path()).filePath("figures.csv");
    QSignalSpy written(&presenter, &DataViewerPresenter::table_saved_signal);
    QTimer::singleShot(0, [saved] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(saved);
        QTest::keyClick(field, Qt::Key_Return);
    });
    page->save_button->click();
    ASSERT_TRUE(TestSupport::waitFor([&] { return written.count() == 1; }));
    EXPECT_EQ(written.at(0).at(1).toString(), QString());
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString expected = QApplication::clipboard()->text();
    expected.replace('\t', ',').replace('\n', "\r\n");
    EXPECT_EQ(QString::fromUtf8(file.readAll()), expected);
}

TEST_F(DataViewerTest, TheBoxesAboveTheTablesChangeWhatTheFiguresAreTakenWith) {
    // L = 100·(V − 2)²: 1 cd/m² at 2.1 V, 25 cd/m² at 2.5 V.
    const QString sweep = writeIvl(dir.path(), "Box Pixel 1.csv", 4.0);
    // τ = 10 h a minute apart: L0 from three rows is the mean of the first three; τ = 1000 h over
    // two hours has fallen by 0.2 %: nothing to project.
    const QString life = writeLifetime(dir.path(), "Box Pixel 2 Lifetime.csv", 120, 10.0);
    const QString flat = writeLifetime(dir.path(), "Flat Pixel 3 Lifetime.csv", 120, 1000.0);
    openInDialog({sweep, life, flat});
    DataViewerPage* ivl = viewer.ivl_page;
    DataViewerPage* lifetime = viewer.lifetime_page;
    ASSERT_NE(ivl->turn_on_box, nullptr);
    ASSERT_NE(lifetime->l0_rows_box, nullptr);
    EXPECT_EQ(ivl->turn_on_box->accessibleName(), "Turn-on luminance");
    EXPECT_EQ(lifetime->l0_rows_box->accessibleName(), "L0 from the first N rows");
    EXPECT_EQ(cell(ivl, 0, "Turn-on (V)"), "2.1");
    // The reason stands where the value would.
    EXPECT_EQ(cell(lifetime, 1, "LT50 (h)"), "too little decay");
    EXPECT_TRUE(lifetime->notes_label->text().contains("A projection is withheld"));

    // Both changed before either's figures are back: each kind takes its own.
    QSignalSpy computed(&presenter, &DataViewerPresenter::figures_signal);
    ivl->turn_on_box->setValue(25.0);
    lifetime->l0_rows_box->setValue(3);
    ASSERT_TRUE(TestSupport::waitFor([&] { return computed.count() == 2; }));
    EXPECT_EQ(cell(ivl, 0, "Turn-on (V)"), "2.5");
    EXPECT_EQ(presenter.options().turn_on_luminance, 25.0);
    const double l0 = 1000.0 * (1.0 + std::exp(-1.0 / 600.0) + std::exp(-2.0 / 600.0)) / 3.0;
    EXPECT_EQ(cell(lifetime, 0, "L0 (cd/m^2)"), QString::number(l0, 'g', 6));
    // A file opened afterwards is taken with the boxes' values.
    const QString later = writeLifetime(dir.path(), "Later Pixel 4 Lifetime.csv", 30, 10.0);
    presenter.open({later});
    waitUntilOpened();
    EXPECT_EQ(cell(lifetime, 2, "L0 (cd/m^2)"), QString::number(l0, 'g', 6));
}

TEST_F(DataViewerTest, ReadingHappensOffTheWindowsThreadAndAFileOpenedAgainIsReadAnew) {
    const QString life = writeLifetime(dir.path(), "Run Pixel 1 Lifetime.csv", 200000, 500.0);
    presenter.open({life});
    // open() returns at once; the file shows when it has been read.
    EXPECT_TRUE(presenter.busy());
    EXPECT_TRUE(viewer.status_label->isVisible());
    EXPECT_EQ(viewer.lifetime_page->plot->fileCount(), 0);
    waitUntilOpened();
    EXPECT_FALSE(viewer.status_label->isVisible());
    EXPECT_EQ(cell(viewer.lifetime_page, 0, "Rows"), "200000");
    // Two hundred thousand rows are drawn from at most the lifetime plot's bound of points, from
    // the first row to the last, each point still naming its own row.
    DataViewerPlot* plot = viewer.lifetime_page->plot;
    const auto* curve = static_cast<QCPGraph*>(plot->primaryCurve(0));
    const int points = curve->data()->size();
    EXPECT_LE(points, LifetimeCurve::kBound + 2);
    EXPECT_GE(points, LifetimeCurve::kBound / 2);
    EXPECT_EQ(curve->data()->constBegin()->key, 0.0);
    EXPECT_EQ((curve->data()->constEnd() - 1)->key, 199999.0 / 60.0);
    EXPECT_TRUE(plot->readout(curve, points - 1).startsWith("Run Pixel 1\n3333.317 h\n"))
        << plot->readout(curve, points - 1).toStdString();

    // The test went on: the file read again replaces its first reading.
    writeLifetime(dir.path(), "Run Pixel 1 Lifetime.csv", 200010, 500.0);
    presenter.open({QDir(dir.path()).filePath("./Run Pixel 1 Lifetime.csv")});
    waitUntilOpened();
    EXPECT_EQ(viewer.lifetime_page->plot->fileCount(), 1);
    EXPECT_EQ(checkTexts(viewer.lifetime_page), QStringList{"Run Pixel 1"});
    ASSERT_EQ(viewer.lifetime_page->figures->rowCount(), 1);
    EXPECT_EQ(cell(viewer.lifetime_page, 0, "Rows"), "200010");
}

} // namespace
