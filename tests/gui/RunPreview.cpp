// Not a test: drives the real main window against a running quarvel-sim for
// scripts/screenshots.sh (sets runs and extras), and holds the state to be photographed until it is killed.
//   run_preview ivl <address> <folder> <ready file>: a finished four-pixel IVL run with hysteresis
//   run_preview ivl-running <address> <folder> <ready file>: the same run while its second pixel is
//       measured, with its progress in the status bar
//   run_preview ivl-saturated <address> <folder> <ready file>: a finished sweep of pixels 1 and 2 at
//       the "5000 lx" range up to 6 V, whose light sensor clips (and whose pixel 2 is dead when the
//       simulator was started with --dead 2)
//   run_preview lifetime <address> <folder> <ready file>: a lifetime test of four pixels, running
//   run_preview lifetime-rules <address> <folder> <ready file>: the same with its rules set, held
//       once a pixel has been switched out and the others have gone on for a few cycles (the
//       simulator shorts a pixel mid-test)
//   run_preview lifetime-saving-off <address> <folder> <ready file>: the question "Measure" asks
//       with saving off, held open
//   run_preview lifetime-unsaved <address> <folder> <ready file>: a test with saving off, aborted
//       after a few cycles: its rows shown and marked unsaved, "Save Data" beside them
//   run_preview lifetime-outage <address> <folder> <ready file>: a test whose system goes away for
//       a while (the simulator started with --fault away), held a few cycles after the connection
//       has been restored
// The ready file is written once the state has been reached and painted.
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QThreadPool>
#include <QTimer>

#include "TestSupport.h"
#include "WindowTestSetup.h"
#include "gui/InstrumentQueries.h"
#include "gui/MainWindow.h"
#include "gui/RunStatus.h"
#include "presenters/IVLPresenter.h"
#include "presenters/LifePresenter.h"
#include "util/ZelvanRC.h"
#include "views/IVLView.h"
#include "views/LifetimeView.h"
#include "views/MainView.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs(
            "usage: run_preview ivl|ivl-running|ivl-saturated|lifetime|lifetime-rules|lifetime-saving-off|"
            "lifetime-unsaved|lifetime-outage <address> <folder> <ready file>\n",
            stderr);
        return 2;
    }
    QApplication app(argc, argv);
    WindowTestSetup::identify();
    // Styled as the program styles itself at start-up, so the pictures show what a person sees.
    app.setStyleSheet(ZelvanRC::styleSheet());
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const bool rules = mode == QStringLiteral("lifetime-rules");
    const bool savingOff =
        mode == QStringLiteral("lifetime-saving-off") || mode == QStringLiteral("lifetime-unsaved");
    const bool outage = mode == QStringLiteral("lifetime-outage");
    const bool lifetime = mode == QStringLiteral("lifetime") || rules || savingOff || outage;
    const QString address = QString::fromLocal8Bit(argv[2]);
    const QString folder = QString::fromLocal8Bit(argv[3]);
    const QString ready = QString::fromLocal8Bit(argv[4]);
    const auto markReady = [ready] {
        QTimer::singleShot(1500, [ready] {
            QFile f(ready);
            if (f.open(QIODevice::WriteOnly))
                f.write("ready\n");
        });
    };

    MainWindow window;
    const OrderedMap<int, QString> own{{1, address}};
    window.ivlPresenter()->setDeviceAddresses(own);
    window.lifePresenter()->setDeviceAddresses(own);
    TestSupport::waitFor([&] { return window.instrumentQueries()->pending() == 0; },
                         std::chrono::seconds(60));
    IVLView& ivl = *window.mainView()->ivl_view;
    LifetimeView& life = *window.mainView()->lifetime_view;

    if (lifetime) {
        window.mainView()->setCurrentIndex(1);
        for (int i = 0; i < life.life_device->pixel_boxes.size(); ++i)
            life.life_device->pixel_boxes[i]->setChecked(i < 4);
        // Cycles back to back, so that the picture shows a few of them.
        life.life_settings->interval_box->setMinimum(0.0);
        life.life_settings->interval_box->setValue(0.0);
        life.life_settings->hold_v_box->setValue(3.2);
        life.life_save->directory_box->setText(folder);
        life.life_save->device_box->setText(QStringLiteral("OLED 7"));
        if (rules) {
            life.life_settings->stop_at_box->setCurrentText(QStringLiteral("LT95"));
            life.life_settings->switch_out_box->setChecked(true);
        }
        if (savingOff) {
            life.life_save->auto_save_off->setChecked(true);
            // The question is held open for the picture, or answered Yes.
            auto* answer = new QTimer(&window);
            answer->setInterval(50);
            QObject::connect(answer, &QTimer::timeout, [&, answer] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isVisible())
                    return;
                answer->stop();
                if (mode == QStringLiteral("lifetime-saving-off"))
                    markReady();
                else
                    box->button(QMessageBox::Yes)->click();
            });
            answer->start();
        }
        life.life_controls->start_btn->click();
        const QString file = folder + QStringLiteral("/OLED 7 Pixel 4 Lifetime.csv");
        const auto rowsIn = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
        };
        if (savingOff) {
            int cycles = 0;
            QObject::connect(window.lifePresenter(), &MeasurementPresenter::run_data_signal,
                             [&cycles] { ++cycles; });
            TestSupport::waitFor([&] { return cycles >= 8; }, std::chrono::minutes(5));
            life.life_controls->stop_btn->click();
            TestSupport::waitFor([&] { return !window.lifePresenter()->running(); }, std::chrono::minutes(1));
        } else if (outage) {
            TestSupport::waitFor(
                [&] {
                    return life.life_message->toPlainText().contains(QStringLiteral("Connection restored"));
                },
                std::chrono::minutes(5));
            const int rows = rowsIn(file);
            TestSupport::waitFor([&] { return rowsIn(file) >= rows + 2; }, std::chrono::minutes(5));
        } else if (rules) {
            TestSupport::waitFor([&] { return life.life_plot->legendLabel(2).contains(QStringLiteral("(")); },
                                 std::chrono::minutes(5));
            const int rows = rowsIn(file);
            TestSupport::waitFor([&] { return rowsIn(file) >= rows + 3; }, std::chrono::minutes(5));
        } else {
            TestSupport::waitFor([&] { return rowsIn(file) >= 12; }, std::chrono::minutes(5));
        }
    } else {
        const bool saturated = mode == QStringLiteral("ivl-saturated");
        for (int i = 0; i < ivl.ivl_device->pixel_boxes.size(); ++i)
            ivl.ivl_device->pixel_boxes[i]->setChecked(i < (saturated ? 2 : 4));
        if (saturated) {
            ivl.ivl_system->lux_range_box->setCurrentIndex(1); // "5000 lx"
            ivl.ivl_settings->start_v_box->setValue(4.0);
            ivl.ivl_settings->end_v_box->setValue(6.0);
            ivl.ivl_settings->inc_v_box->setValue(0.1);
        } else {
            ivl.ivl_settings->start_v_box->setValue(0.0);
            ivl.ivl_settings->end_v_box->setValue(4.0);
            ivl.ivl_settings->inc_v_box->setValue(0.1);
            ivl.ivl_settings->hysteresis_on->setChecked(true);
        }
        ivl.ivl_save->directory_box->setText(folder);
        ivl.ivl_save->device_box->setText(QStringLiteral("OLED 7"));
        ivl.ivl_controls->start_btn->click();
        TestSupport::waitFor([&] { return window.threadPool()->activeThreadCount() > 0; },
                             std::chrono::seconds(10));
        if (mode == QStringLiteral("ivl-running"))
            TestSupport::waitFor(
                [&] {
                    return window.runStatus()->label()->text().startsWith(
                        QString::fromUtf8("Pixel 2 of 4 · point 3"));
                },
                std::chrono::minutes(10));
        else
            TestSupport::waitFor(
                [&] {
                    return !window.ivlPresenter()->running() && window.threadPool()->activeThreadCount() == 0;
                },
                std::chrono::minutes(10));
    }
    markReady();
    return app.exec();
}
