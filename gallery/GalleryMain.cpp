// quarvel-gallery [--out DIR] [--hold MS]
// Builds the widget kit and the plot views with made-up data, saves one picture per subject in
// DIR (default: gallery-shots) and, with --hold, keeps the overview window up for MS
// milliseconds after printing "READY" so a script can photograph the whole screen.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <cstdio>

#include "GalleryData.h"
#include "plots/IVLPlot.h"
#include "plots/LifetimePlot.h"
#include "util/ZelvanWidgets.h"

#include "util/ZelvanRC.h"

namespace {

// One stream for the whole program, made at first use. Lines end with Qt::endl, which flushes, so
// a script reading a pipe sees them at once.
QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

// Builds the box with one example of each control. The refresh and delete buttons are also handed
// back through the references, because main() photographs them on their own and prints their
// sizes. The box has no parent yet; the caller's layout gives it one.
QGroupBox* buildKit(RefreshButton*& refresh, DeleteButton*& remove) {
    auto* box = new QGroupBox();
    auto* grid = new QGridLayout(box);
    int row = 0;

    auto* buttons = new QGridLayout();
    buttons->addWidget(new BlueButton(QStringLiteral("Measure")), 0, 0);
    buttons->addWidget(new GreenButton(QStringLiteral("Save Settings")), 0, 1);
    buttons->addWidget(new RedButton(QStringLiteral("Abort")), 0, 2);
    auto* disabled = new BlueButton(QStringLiteral("Save Data"));
    disabled->setEnabled(false);
    buttons->addWidget(disabled, 1, 0);
    refresh = new RefreshButton();
    remove = new DeleteButton();
    buttons->addWidget(refresh, 1, 1, Qt::AlignLeft);
    buttons->addWidget(remove, 1, 2, Qt::AlignLeft);
    grid->addLayout(buttons, row++, 0, 1, 2);

    // Advances the captured row counter, so rows appear in call order and the message log lands
    // below the last one.
    auto addRow = [&](const QString& label, QWidget* widget) {
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(widget, row++, 1);
    };
    addRow(QStringLiteral("Device Label"), new SaveLineEdit(QStringLiteral("oled-batch-7")));
    addRow(QStringLiteral("Save Directory"), new DirectoryLineEdit(QStringLiteral("/home/lab/quarvel-data")));
    addRow(QStringLiteral("Current Range"), new RangeComboBox());
    // A second range box with another entry selected, to show beside the one left at its default.
    auto* range = new RangeComboBox();
    range->setCurrentIndex(3);
    addRow(QStringLiteral("Current Range (3)"), range);
    addRow(QStringLiteral("Sampling Rate"), new OSRComboBox());
    addRow(QStringLiteral("Start Voltage (set to 12)"), new VoltSpinBox(12.0));

    // Messages with no colour, with the short codes "r" and "g", with the full name "red", and
    // with a link, so the picture covers each way of calling addText().
    auto* log = new MessageText();
    log->addText(QStringLiteral("Found 1 test system."));
    log->addText(QStringLiteral("Measuring pixel 2."));
    log->addText(QStringLiteral("Save directory does not exist."), QStringLiteral("r"));
    log->addText(QStringLiteral("Settings saved."), QStringLiteral("g"));
    log->addText(QStringLiteral(
        "A new version is available from the "
        "<a href='https://www.zelvan.example/pages/software-drivers#quarvel'>downloads page</a>."));
    log->addText(QStringLiteral("Compliance reached on pixel 7."), QStringLiteral("red"));
    grid->addWidget(log, row++, 0, 1, 2);
    return box;
}

// Plots one made-up sweep per pixel. The strength grows with the position in the list, not with
// the pixel number, so the curves stay apart: for 2, 5, 7, 8 the factors are 1, 1.35, 1.7 and
// 2.05.
IVLPlot* buildIVL(const QList<int>& pixels, bool hysteresis, double endVoltage, double strength) {
    auto* plot = new IVLPlot();
    plot->resetPlot(pixels, true);
    for (int i = 0; i < pixels.size(); ++i) {
        // updatePlot() is given no pixel number, so the curve has to be added right before its
        // data.
        plot->addCurve(QString::number(pixels.at(i)));
        plot->updatePlot(GalleryData::sweep(endVoltage, 0.1, hysteresis, strength * (1.0 + 0.35 * i)));
    }
    return plot;
}

LifetimePlot* buildLifetime(const QList<int>& pixels) {
    auto* plot = new LifetimePlot();
    plot->resetPlot(pixels);
    plot->updateLeftAxis(QStringLiteral("Current"));
    plot->updateRightAxis(QStringLiteral("Luminance"));
    // 150 hours in steps of 600 s, both ends included: 901 cycles.
    for (double t = 0; t <= 150 * 3600.0; t += 600.0)
        plot->updatePlot(GalleryData::lifetimeCycle(pixels, t));
    return plot;
}

// Grabs one widget into a picture file and reports the outcome both as a line of output and as the
// return value. Plots are redrawn at once beforehand, so that a replot still waiting in the event
// queue cannot leave an older state in the picture; for other widgets the casts give null and the
// step is skipped.
bool save(QWidget* widget, const QString& path) {
    if (auto* ivl = qobject_cast<IVLPlot*>(widget))
        ivl->plot->replot(QCustomPlot::rpImmediateRefresh);
    if (auto* life = qobject_cast<LifetimePlot*>(widget))
        life->plot->replot(QCustomPlot::rpImmediateRefresh);
    const bool ok = widget->grab().save(path);
    out() << (ok ? "saved " : "FAILED ") << path << Qt::endl;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString outDir = QStringLiteral("gallery-shots");
    int holdMs = 0;
    const QStringList args = app.arguments();
    // The bound leaves room for a value after each option, so an option standing last is ignored,
    // as are unknown arguments. A --hold value that is not a number becomes 0, which means no
    // hold.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--out"))
            outDir = args.at(++i);
        else if (args.at(i) == QLatin1String("--hold"))
            holdMs = args.at(++i).toInt();
    }
    QDir().mkpath(outDir);

    // Has to come before the style sheet is opened, since the ":/" path is looked up among the
    // registered resources.
    ZelvanRC::registerResources();
    QFile sheet(QStringLiteral(":/zelvan-stylesheet"));
    if (sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    else
        out() << "note: no compiled-in style sheet; pictures show the unstyled widgets" << Qt::endl;

    // Set on the class before the first plot is built, so the plots below can start from these
    // colours.
    DoubleYPlot::setPlotDefaults(QColor(Qt::white), QColor(0x15, 0x16, 0x17));

    QMainWindow window;
    auto* central = new QWidget();
    auto* grid = new QGridLayout(central);
    RefreshButton* refresh = nullptr;
    DeleteButton* remove = nullptr;
    QGroupBox* kit = buildKit(refresh, remove);
    IVLPlot* ivl = buildIVL({2, 5, 7, 8}, false, 6.0, 1.0);
    IVLPlot* hysteresis = buildIVL({4}, true, 6.0, 1.0);
    LifetimePlot* lifetime = buildLifetime({3, 7, 12});
    // The same curve at two scales, for the axis units: the highest current is about 8.5e-3 here
    // (6 V, strength 10) and about 1.6e-6 in the next plot (3.2 V, strength 1).
    IVLPlot* milliamps = buildIVL({1}, false, 6.0, 10.0);
    IVLPlot* microamps = buildIVL({1}, false, 3.2, 1.0);
    grid->addWidget(kit, 0, 0, 2, 1);
    grid->addWidget(ivl, 0, 1);
    grid->addWidget(hysteresis, 0, 2);
    grid->addWidget(lifetime, 1, 1);
    auto* axes = new QVBoxLayout();
    axes->addWidget(milliamps);
    axes->addWidget(microamps);
    grid->addLayout(axes, 1, 2);
    grid->setColumnMinimumWidth(0, 430);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);
    // The window takes over the central widget and with it everything in the layouts, so nothing
    // here is deleted by hand.
    window.setCentralWidget(central);
    // The fixed window size, through the layout, settles how large the saved pictures are.
    window.setGeometry(0, 0, 1920, 1080);
    window.show();

    QElapsedTimer waited;
    waited.start();
    // Widgets get their final sizes once the window is shown. The wait ends when it is exposed, or
    // after 5 seconds in any case, so a platform that never reports this does not block the run.
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        app.processEvents(QEventLoop::AllEvents, 50);
    app.processEvents();

    bool ok = true;
    // &= evaluates its right side even when ok is already false, so one failed picture does not
    // keep the others from being saved.
    ok &= save(kit, outDir + "/kit.png");
    ok &= save(refresh, outDir + "/refresh-button.png");
    ok &= save(remove, outDir + "/delete-button.png");
    ok &= save(ivl, outDir + "/ivl-four-pixels.png");
    ok &= save(hysteresis, outDir + "/ivl-hysteresis.png");
    ok &= save(lifetime, outDir + "/lifetime.png");
    ok &= save(milliamps, outDir + "/axis-milliamps.png");
    ok &= save(microamps, outDir + "/axis-microamps.png");
    out() << "refresh button " << refresh->width() << "x" << refresh->height() << ", delete button "
          << remove->width() << "x" << remove->height() << Qt::endl;
    // Printed so that the units chosen for the two scales can be compared without opening the
    // pictures.
    out() << "left axis labels: " << milliamps->plot->yAxis->label() << " | "
          << microamps->plot->yAxis->label() << Qt::endl;

    // The pictures are already on disk when READY appears. The window stays up while the event
    // loop runs, and the timer ends that loop.
    if (holdMs > 0) {
        out() << "READY" << Qt::endl;
        QTimer::singleShot(holdMs, &app, &QApplication::quit);
        app.exec();
    }
    // One failed picture is enough for exit status 1, which a calling script can test.
    return ok ? 0 : 1;
}
