#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include "MessageLog.h"
#include "SimulatorFixture.h"
#include "TestSupport.h"
#include "ZelvanDeviceFinder/PortLister.h"
#include "gui/MainWindow.h"

class IVLView;
class LifetimeView;
class MessageText;

// Rows of a CSV file (CR LF cut off); empty when the file cannot be read.
QList<QByteArray> csvRows(const QString& path);
using TestSupport::fileBytes;

// Answers the next modal dialog (an input dialog or a question box) once it is shown. The returned
// watch is gone once it has answered; deleting it earlier cancels the answer.
QPointer<QTimer> answerNextDialog(std::function<void(QWidget* dialog)> answer);
// Answer helpers for answerNextDialog.
void typeAndAccept(QWidget* dialog, const QString& text);
void clickButton(QWidget* dialog, int standardButton);

// A real main window against its own simulated test system, with its address in both tabs.
class WindowOnSimulator {
public:
    // How the simulator's pseudo-terminal is listed in serial mode: as a USB port of the maker's
    // SMU, or as a port without USB ids that the search finds by its probe.
    enum class SerialListing { MakerIds, Unknown };
    explicit WindowOnSimulator(const SimulatorFixture::Options& options = {},
                               SerialListing listing = SerialListing::MakerIds);
    ~WindowOnSimulator();

    bool ok() const { return error.isEmpty(); }
    QString error;

    MainWindow& window() { return *window_; }
    IVLView& ivl();
    LifetimeView& life();
    SimulatorFixture& sim() { return sim_; }
    QString dataDir() const { return data_; }

    // Both tabs list only this test's simulator; its riser has been looked up.
    bool useOwnSystem();
    // Characterisation settings through the panels.
    void setIvl(const QList<int>& pixels, double start, double end, double inc, bool hysteresis,
                bool autoSave, const QString& device);
    void setLife(const QList<int>& pixels, double interval, double holdV, bool autoSave,
                 const QString& device);
    // Presses "Measure" / "Abort" of a tab; "Measure" of the lifetime tab answers its questions
    // (saving off, unsaved rows) with startAnswer and returns once its files are created and the
    // run started, or the start refused.
    void measure(QWidget& view);
    void abort(QWidget& view);
    // Presses "Save Data" of the characterisation tab and waits until its files are written.
    void saveIvlData();
    // The same on the lifetime tab.
    void saveLifeData();
    // Waits until neither tab runs a measurement and the controls are back.
    bool waitIdle(std::chrono::milliseconds deadline = std::chrono::seconds(120));

    // Answer given to the window's close questions; the questions asked.
    QMessageBox::StandardButton closeAnswer = QMessageBox::No;
    QStringList closeQuestions;
    // Answer given to the questions "Measure" of the lifetime tab asks, as "title|text"; every one
    // of them must have No as its default.
    QMessageBox::StandardButton startAnswer = QMessageBox::Yes;
    QStringList startQuestions;

    // Destroys the window (as closing the application does).
    void destroyWindow() { window_.reset(); }

private:
    SimulatorFixture sim_;
    std::unique_ptr<PortLister::Scoped> ports_;
    QTemporaryDir dir_;
    QString data_;
    std::unique_ptr<MainWindow> window_;
};
