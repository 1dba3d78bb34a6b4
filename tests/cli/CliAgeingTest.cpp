// A lifetime test of a pixel that ages in a known way, run by quarvel-cli against quarvel-sim and
// analysed by quarvel-cli analyse: LT95 and LT90 read from the data and LT50 projected by the fit
// land where the ageing parameters put them.
#include <gtest/gtest.h>

#include <cmath>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "SimulatorFixture.h"
#include "TestSupport.h"

namespace {

// Ageing of the simulated pixels: L = L_new·exp(−(s/τ)^β) over simulated hours s, which run
// kTimeScale times faster than the test. With no acceleration and no voltage drift the stress
// rate stays constant at the hold voltage, and with β = 1 the decay from any first row on is the
// same exponential, so LTx = τ/kTimeScale·(−ln(x/100)) hours of the file's own time.
constexpr double kLifetimeH = 500.0;
constexpr double kTimeScale = 15000.0; // τ is 120 s of the test
constexpr double kTauH = kLifetimeH / kTimeScale;

double impliedLt(double percent) {
    return kTauH * -std::log(percent / 100.0);
}

QString writeText(const QString& path, const QString& text) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    return path;
}

// The time of the file's last complete row; -1 before there is one.
double lastTime(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1.0;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The last element follows the last line end: empty, or a row still being written.
    if (lines.size() < 3)
        return -1.0;
    return lines.at(lines.size() - 2).split(',').front().toDouble();
}

QString cliPath() {
    return TestSupport::binaryPath(QStringLiteral("cli/quarvel-cli"));
}

TEST(CliAgeing, AnalyseFindsTheLifetimesTheAgeingImplies) {
    if (!QFile::exists(cliPath()) || !QFile::exists(SimulatorFixture::simulatorPath()))
        GTEST_SKIP() << "quarvel-cli or quarvel-sim not built";
    QTemporaryDir dir;
    const QString config = writeText(
        dir.filePath("ageing.ini"), QStringLiteral("[all]\nlifetime_h = %1\nstretch = 1.0\nacceleration = 0\n"
                                                   "reference_a_m2 = 100\ndrift_v = 0\n")
                                        .arg(kLifetimeH));
    SimulatorFixture sim;
    ASSERT_TRUE(sim.start(
        {"--noise", "0", "--spread", "0", "--time-scale", QString::number(kTimeScale), "--config", config}))
        << sim.lastError().toStdString();

    // At 3.5 V, a cycle every 0.6 s, on the 5000 lx range: about 1200 cd/m² read to a tenth of a
    // count per thousand. The run is stopped once it has passed LT90 (12.6 s) well, at 20 s; a
    // stopped run keeps every row it measured.
    const QString profile =
        writeText(dir.filePath("life.ini"),
                  "[SYSTEM]\r\naddress = \r\nled_i_range = 0\r\nlux_range = 1\r\nosr = 0\r\n\r\n"
                  "[LIFETIME]\r\nduration = 1.0\r\ninterval = 0.01\r\nhold_v = 3.5\r\n"
                  "left_axis_label = Current\r\nright_axis_label = Luminance\r\n\r\n"
                  "[DEVICE]\r\npixel_list = [5]\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n"
                  "[SAVE]\r\nauto_save = 1\r\ndirectory = /nonexistent\r\ndevice = Aged\r\n\r\n");
    const QString data = dir.filePath("Aged Pixel 5 Lifetime.csv");
    QProcess run;
    run.start(cliPath(),
              {"lifetime", "--profile", profile, "--address", sim.address(), "--directory", dir.path()});
    ASSERT_TRUE(TestSupport::waitFor([&] { return lastTime(data) >= 20.0; }, std::chrono::minutes(2)))
        << run.readAllStandardError().toStdString();
    run.terminate();
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 143) << run.readAllStandardError().toStdString();

    QProcess analyse;
    analyse.start(cliPath(), {"analyse", "--json", data});
    ASSERT_TRUE(analyse.waitForFinished(60000));
    ASSERT_EQ(analyse.exitCode(), 0) << analyse.readAllStandardError().toStdString();
    const QByteArray out = analyse.readAllStandardOutput();
    const QJsonObject figures =
        QJsonDocument::fromJson(out).object().value("files").toArray().at(0).toObject();
    ASSERT_EQ(figures.value("kind").toString(), "lifetime") << out.toStdString();
    EXPECT_GT(figures.value("rows").toInt(), 25) << out.toStdString();
    EXPECT_GT(figures.value("l0").toDouble(), 500.0) << out.toStdString();

    const QJsonObject lt = figures.value("lt").toObject();
    for (const char* percent : {"95", "90"}) {
        const QJsonObject value = lt.value(percent).toObject();
        EXPECT_FALSE(value.value("extrapolated").toBool()) << percent << out.toStdString();
        EXPECT_NEAR(value.value("hours").toDouble(), impliedLt(std::atof(percent)),
                    0.03 * impliedLt(std::atof(percent)))
            << percent << out.toStdString();
    }
    const QJsonObject lt50 = lt.value("50").toObject();
    EXPECT_TRUE(lt50.value("extrapolated").toBool()) << out.toStdString();
    EXPECT_NEAR(lt50.value("hours").toDouble(), impliedLt(50.0), 0.03 * impliedLt(50.0)) << out.toStdString();
    EXPECT_GT(lt50.value("beyond_data").toDouble(), 1.0);
    const QJsonObject fit = figures.value("fit").toObject();
    EXPECT_NEAR(fit.value("beta").toDouble(), 1.0, 0.03) << out.toStdString();
    EXPECT_NEAR(fit.value("tau_h").toDouble(), kTauH, 0.03 * kTauH) << out.toStdString();
    EXPECT_GT(fit.value("r2").toDouble(), 0.99);
}

} // namespace
