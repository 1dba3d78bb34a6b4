// Not a test itself: the real main window as a program of its own, for the tests that kill it in the
// middle of a lifetime test and start it again (tests/gui/LifetimeRecoveryTest.cpp).
//   recovery_window start <address> <folder> <log file>: starts a lifetime test of pixels 1 and 2 of
//       "OLED 7" at <address>, saving into <folder>, and runs until it is killed
//   recovery_window answer <button> <question file> <log file>: waits for the start-up question
//       "Interrupted Lifetime Test", writes its text to <question file>, presses <button> ("Resume"
//       or "Switch Off") and runs on until it is killed
//   recovery_window menu <button> <question file> <log file>: as answer, and once a resume was refused
//       (the File menu offers "Resume Interrupted Test..."), opens the File menu, for a screenshot
// Both write the lifetime tab's message log to <log file> as it grows.
#include <cstdio>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QSaveFile>
#include <QSettings>
#include <QTextDocument>
#include <QTimer>

#include "TestSupport.h"
#include "gui/InstrumentQueries.h"
#include "gui/InterruptedRuns.h"
#include "gui/MainWindow.h"
#include "presenters/IVLPresenter.h"
#include "presenters/LifePresenter.h"
#include "util/ZelvanRC.h"
#include "util/ZelvanWidgets.h"
#include "views/LifetimeView.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"

namespace {

void writeFile(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: recovery_window start <address> <folder> <log file>\n"
                   "       recovery_window answer|menu <button> <question file> <log file>\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quarvel"));
    ZelvanRC::registerResources();
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString logFile = QString::fromLocal8Bit(argv[4]);

    MainWindow window;
    LifetimeView& life = *window.mainView()->lifetime_view;
    QTimer logTimer;
    QObject::connect(&logTimer, &QTimer::timeout,
                     [&] { writeFile(logFile, life.life_message->document()->toPlainText()); });
    logTimer.start(100);

    if (mode == QStringLiteral("start")) {
        // The window's own search first, so that its (empty) outcome cannot replace this system.
        const auto queriesDone = [&] { return window.instrumentQueries()->pending() == 0; };
        TestSupport::waitFor(queriesDone, std::chrono::seconds(60));
        const OrderedMap<int, QString> own{{1234, QString::fromLocal8Bit(argv[2])}};
        window.ivlPresenter()->setDeviceAddresses(own);
        window.lifePresenter()->setDeviceAddresses(own);
        TestSupport::waitFor(queriesDone, std::chrono::seconds(60));
        window.mainView()->setCurrentIndex(1);
        for (int i = 0; i < life.life_device->pixel_boxes.size(); ++i)
            life.life_device->pixel_boxes[i]->setChecked(i < 2);
        life.life_settings->interval_box->setMinimum(0.0);
        life.life_settings->interval_box->setValue(0.0);
        life.life_settings->duration_box->setValue(0.1);
        life.life_settings->hold_v_box->setValue(3.2);
        life.life_save->auto_save_on->setChecked(true);
        life.life_save->directory_box->setText(QString::fromLocal8Bit(argv[3]));
        life.life_save->device_box->setText(QStringLiteral("OLED 7"));
        life.life_controls->start_btn->click();
    } else if (mode == QStringLiteral("answer") || mode == QStringLiteral("menu")) {
        const QString button = QString::fromLocal8Bit(argv[2]);
        const QString questionFile = QString::fromLocal8Bit(argv[3]);
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, [&, poll, button, questionFile] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->windowTitle() != InterruptedRuns::TITLE)
                return;
            poll->stop();
            writeFile(questionFile, box->text());
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button && b->isEnabled())
                    b->click();
        });
        poll->start(20);
        if (mode == QStringLiteral("menu")) {
            auto* refused = new QTimer(&app);
            QObject::connect(refused, &QTimer::timeout, [&window, refused] {
                MenuBarView* menu = window.menuBarView();
                if (!menu->resume_action->isEnabled())
                    return;
                refused->stop();
                menu->setActiveAction(menu->file_menu->menuAction());
            });
            refused->start(50);
        }
    } else {
        std::fputs("unknown mode\n", stderr);
        return 2;
    }
    return app.exec();
}
