/*
 * Drives a real main window against a simulator as a user would, by filling in panels, clicking
 * buttons and answering modal dialogs from timers. The constructor starts the simulator, fixes the
 * port listing in serial mode, builds the window and points both tabs at the simulator. A step
 * that fails leaves its reason in error, and after a failed simulator start there is no window to
 * use, so tests check ok() first. A test then fills a tab's panel, presses measure, and ends with
 * abort or waitIdle.
 */
#include "WindowRunSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QRadioButton>
#include <QSettings>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WindowTestSetup.h"
#include "ZelvanDeviceFinder/UsbIds.h"
#include "gui/InstrumentQueries.h"
#include "presenters/IVLPresenter.h"
#include "presenters/LifePresenter.h"
#include "util/ZelvanWidgets.h"
#include "views/IVLView.h"
#include "views/LifetimeView.h"
#include "views/MainView.h"

QList<QByteArray> csvRows(const QString& path) {
    QList<QByteArray> rows = TestSupport::fileLines(path);
    for (QByteArray& row : rows)
        if (row.endsWith('\r'))
            row.chop(1);
    return rows;
}

QPointer<QTimer> answerNextDialog(std::function<void(QWidget* dialog)> answer) {
    // The timer has no parent: it polls until a visible modal dialog turns up or the caller
    // deletes it, and the returned QPointer turns null on its deletion.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before answering, because the answer may run an event loop in which another tick
        // would answer a second dialog. Deletion is deferred since this lambda, which holds
        // answer, belongs to the timer's connection.
        timer->stop();
        timer->deleteLater();
        answer(dialog);
    });
    timer->start();
    return timer;
}

void typeAndAccept(QWidget* dialog, const QString& text) {
    auto* input = qobject_cast<QInputDialog*>(dialog);
    ASSERT_NE(input, nullptr);
    input->setTextValue(text);
    input->accept();
}

void clickButton(QWidget* dialog, int standardButton) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    // The box must offer this button, as button() returns null for one it lacks.
    box->button(QMessageBox::StandardButton(standardButton))->click();
}

WindowOnSimulator::WindowOnSimulator(const SimulatorFixture::Options& options, SerialListing listing) {
    WindowTestSetup::freshStart();
    if (!sim_.start(options)) {
        error = sim_.lastError();
        return;
    }
    if (options.mode == SimulatorFixture::Mode::Serial) {
        SerialPortEntry entry{sim_.serialPath(), std::nullopt, std::nullopt};
        if (listing == SerialListing::MakerIds) {
            entry.vendor_id = ZelvanIds::kZelvanVendorId;
            entry.product_id = SMU_PIDS.front();
        }
        // Installed before the window exists, so that its port searches find this single entry
        // from the start.
        ports_ = std::make_unique<PortLister::Scoped>(
            std::make_shared<FixedPortLister>(QList<SerialPortEntry>{entry}));
    }
    data_ = dir_.filePath(QStringLiteral("data"));
    QDir().mkpath(data_);
    window_ = std::make_unique<MainWindow>();
    // Reads closeAnswer when the question comes, so a test can change it after construction.
    window_->setQuestionBox([this](QWidget*, const QString& title, const QString& text) {
        closeQuestions << title + QStringLiteral("|") + text;
        return closeAnswer;
    });
    if (!useOwnSystem())
        error = QStringLiteral("the simulated system's riser was not applied");
}

WindowOnSimulator::~WindowOnSimulator() {
    // The window is null here after a failed simulator start or destroyWindow().
    if (window_) {
        // Whatever still runs is stopped without a question.
        closeAnswer = QMessageBox::Yes;
        window_->close();
        window_.reset();
    }
}

IVLView& WindowOnSimulator::ivl() {
    return *window_->mainView()->ivl_view;
}

LifetimeView& WindowOnSimulator::life() {
    return *window_->mainView()->lifetime_view;
}

bool WindowOnSimulator::useOwnSystem() {
    InstrumentQueries* queries = window_->instrumentQueries();
    // Lookups begun while the window was built must end first, or a late result could land on top
    // of the riser set below.
    if (!TestSupport::waitFor([&] { return queries->pending() == 0; }))
        return false;
    // Riser 9 first, so that the lookup of this system's riser (70) is seen to arrive.
    window_->ivlPresenter()->setRiserID(9);
    window_->lifePresenter()->setRiserID(9);
    const OrderedMap<int, QString> own{{1234, sim_.address()}};
    window_->ivlPresenter()->setDeviceAddresses(own);
    window_->lifePresenter()->setDeviceAddresses(own);
    // Index 11 is pixel 12's box. An empty queue alone would not show that the looked-up riser
    // reached both panels.
    return TestSupport::waitFor([&] {
        return queries->pending() == 0 && ivl().ivl_device->pixel_boxes[11]->isEnabled() &&
               life().life_device->pixel_boxes[11]->isEnabled();
    });
}

namespace {
// Pixel numbers count from 1 and boxes from 0: {1, 3} checks boxes 0 and 2 and clears the rest,
// including any earlier choice.
void choosePixels(DeviceSettings* device, const QList<int>& pixels) {
    for (int i = 0; i < device->pixel_boxes.size(); ++i)
        device->pixel_boxes[i]->setChecked(pixels.contains(i + 1));
}
} // namespace

void WindowOnSimulator::setIvl(const QList<int>& pixels, double start, double end, double inc,
                               bool hysteresis, bool autoSave, const QString& device) {
    IVLView& v = ivl();
    choosePixels(v.ivl_device, pixels);
    v.ivl_settings->start_v_box->setValue(start);
    v.ivl_settings->end_v_box->setValue(end);
    v.ivl_settings->inc_v_box->setValue(inc);
    (hysteresis ? v.ivl_settings->hysteresis_on : v.ivl_settings->hysteresis_off)->setChecked(true);
    (autoSave ? v.ivl_save->auto_save_on : v.ivl_save->auto_save_off)->setChecked(true);
    v.ivl_save->directory_box->setText(data_);
    v.ivl_save->device_box->setText(device);
}

void WindowOnSimulator::setLife(const QList<int>& pixels, double interval, double holdV, bool autoSave,
                                const QString& device) {
    LifetimeView& v = life();
    // Pixels go first because the panel ties the interval's minimum to them; choosing them later
    // could undo the lowered minimum.
    choosePixels(v.life_device, pixels);
    // The panel keeps a one-minute interval for several pixels; tests shorten it to see many cycles.
    v.life_settings->interval_box->setMinimum(0.0);
    v.life_settings->interval_box->setValue(interval);
    v.life_settings->hold_v_box->setValue(holdV);
    (autoSave ? v.life_save->auto_save_on : v.life_save->auto_save_off)->setChecked(true);
    v.life_save->directory_box->setText(data_);
    v.life_save->device_box->setText(device);
}

// For the characterisation tab this returns right after the click, without waiting for the run to
// start.
void WindowOnSimulator::measure(QWidget& view) {
    if (auto* v = qobject_cast<IVLView*>(&view)) {
        v->ivl_controls->start_btn->click();
        return;
    }
    // Every question the press asks is answered while it waits in its own event loop.
    auto* answering = new QTimer;
    answering->setInterval(10);
    QObject::connect(answering, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        startQuestions << box->windowTitle() + QStringLiteral("|") + box->text();
        // EXPECT, not ASSERT: leaving here without a click would keep the box open and the press
        // below blocked.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No)) << box->text().toStdString();
        box->button(startAnswer)->click();
    });
    answering->start();
    static_cast<LifetimeView&>(view).life_controls->start_btn->click();
    // Ends the answering with the press, so that later dialogs are left to the test.
    delete answering;
    // The data files are created on the writer thread; the run starts, or is refused, after.
    TestSupport::waitFor([this] { return !window_->lifePresenter()->starting(); }, std::chrono::seconds(60));
}

void WindowOnSimulator::saveIvlData() {
    ivl().ivl_save->save_btn->click();
    window_->ivlPresenter()->finishWriting();
}

void WindowOnSimulator::saveLifeData() {
    life().life_save->save_btn->click();
    window_->lifePresenter()->finishWriting();
}

// Only presses the button; call waitIdle before relying on the run having ended.
void WindowOnSimulator::abort(QWidget& view) {
    if (auto* v = qobject_cast<IVLView*>(&view))
        v->ivl_controls->stop_btn->click();
    else
        static_cast<LifetimeView&>(view).life_controls->stop_btn->click();
}

bool WindowOnSimulator::waitIdle(std::chrono::milliseconds deadline) {
    return TestSupport::waitFor(
        [&] {
            // Both presenters having stopped is not enough: pool threads may still be busy and the
            // buttons still disabled, and a click on a disabled button does nothing.
            return !window_->ivlPresenter()->running() && !window_->lifePresenter()->running() &&
                   window_->threadPool()->activeThreadCount() == 0 &&
                   ivl().ivl_controls->start_btn->isEnabled() && life().life_controls->start_btn->isEnabled();
        },
        deadline);
}
