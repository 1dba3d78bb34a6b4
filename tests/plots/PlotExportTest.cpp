// Pictures of both plots in every format, the plot's own menu, and logarithmic y axes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <thread>

#include "PlotTestData.h"
#include "plots/CursorReadout.h"
#include "plots/IVLPlot.h"
#include "plots/LifetimePlot.h"
#include "plots/PlotExport.h"
#include "plots/PlotMenu.h"
#include "plots/SILogTicker.h"
#include "util/ZelvanWidgets.h"

namespace {

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// A characterisation of four pixels, laid out at a fixed size.
void fillIvl(IVLPlot& view) {
    // The size is set before anything is drawn because the tests compare picture sizes and pixel
    // positions with the plot's own size.
    view.resize(900, 600);
    view.show();
    const QList<int> pixels{1, 2, 3, 4};
    view.resetPlot(pixels, true);
    for (int i = 0; i < pixels.size(); ++i) {
        view.addCurve(QString::number(pixels.at(i)));
        // A record carries no pixel number, so each update has to follow its own pixel's addCurve.
        // The scale gives pixel n a current of n mA per volt: pixel 2 has 2e-3 * 1.5 = 3 mA at 1.5
        // V, the point the cursor readout test aims at.
        view.updatePlot(PlotTestData::record({0.0, 0.5, 1.0, 1.5, 2.0}, 1e-3 * (i + 1)));
    }
    // The events posted by show and resize are handled before the replot, so that the layout has
    // settled when callers ask for the plot's size or turn coordinates into pixels.
    QApplication::processEvents();
    view.plot->replot();
}

// Twenty cycles ten minutes apart, in which current and luminance fall a little each time. Pixel 7
// at cycle 6, for example, stands at 3600 s with 14 - 0.06 = 13.94 mA and 2100 - 6 = 2094 cd/m²,
// which the readout test expects as text.
void fillLifetime(LifetimePlot& view) {
    view.resize(900, 600);
    view.show();
    view.resetPlot({3, 7, 12});
    for (int cycle = 0; cycle < 20; ++cycle) {
        CycleRecord record;
        for (int pixel : {3, 7, 12})
            record.insert(pixel, PlotTestData::lifetimePoint(cycle * 600.0, 0.002 * pixel - cycle * 1e-5,
                                                             300.0 * pixel - cycle));
        view.updatePlot(record);
    }
    QApplication::processEvents();
    view.plot->replot();
}

// Saves through the plot's menu and waits for the file to be written.
QString saveThrough(PlotMenu* menu, const QString& path, int width = 0) {
    // The spy has to exist before saveTo, since a signal emitted during the call would otherwise
    // be lost.
    QSignalSpy saved(menu, &PlotMenu::saved_signal);
    menu->saveTo(path, width);
    // The count is looked at first because wait() returns only for a further emission: a save that
    // had already answered would run into the ten seconds.
    if (saved.isEmpty() && !saved.wait(10000))
        return QStringLiteral("no saved_signal");
    // The signal's second argument is the error text, so an empty string means that the file was
    // saved.
    return saved.first().at(1).toString();
}

// Adds up the differences of the three channels, so that slightly blended pixels still count as
// the colour. Differences of 10, 15 and 15 make 40 and pass; 20, 20 and 1 make 41 and do not.
bool near(const QColor& a, const QColor& b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <=
           tolerance;
}

struct PngFacts {
    int colours = 0;
    bool hasColour = false;
};

// Counts the distinct colours and looks for the wanted one in every second pixel of every second
// row, a quarter of the picture. The count takes colours exactly, while the search allows the
// tolerance of near().
PngFacts factsOf(const QImage& image, const QColor& wanted) {
    PngFacts facts;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            colours.insert(c.rgb());
            facts.hasColour = facts.hasColour || near(c, wanted);
        }
    facts.colours = colours.size();
    return facts;
}

// Every <text> element's text in an SVG, or the parse error.
QStringList svgTexts(const QByteArray& svg, QString* error) {
    QStringList texts;
    QXmlStreamReader xml(svg);
    // atEnd() is also true after a parse error, so malformed input ends the loop and is reported
    // below, with the texts found up to then still returned.
    while (!xml.atEnd()) {
        // Child elements are included because a text element may hold its words in nested spans,
        // which the reader would otherwise treat as an error. simplified() evens out the white
        // space, so labels can be compared whole.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    }
    // The string is written only on failure, so the caller has to pass an empty one to be able to
    // read success from it.
    if (xml.hasError())
        *error = xml.errorString();
    return texts;
}

// Page count of a PDF as python3 reads it (page objects in the file).
int pdfPages(const QString& path) {
    // The script first checks the header and the end marker in the last 64 bytes, then counts page
    // objects. The lookahead in the pattern keeps "/Type /Pages", the page tree's node, out of the
    // count.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import re,sys; d=open(sys.argv[1],'rb').read(); "
                                 "assert d.startswith(b'%PDF-') and b'%%EOF' in d[-64:]; "
                                 "print(len(re.findall(rb'/Type\\s*/Page(?![s\\w])', d)))"),
                  path});
    // A missing python3, a timeout and a failed assertion in the script all give -1, which no
    // expected page count equals.
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().trimmed().toInt();
}

} // namespace

TEST(PlotExport, BothPlotsInEveryFormatShowWhatThePlotShows) {
    QTemporaryDir dir;
    IVLPlot ivl;
    fillIvl(ivl);
    LifetimePlot life;
    fillLifetime(life);
    // The cases point into the two views above, which therefore have to outlive them. The lifetime
    // colour is asked for as 6 of 12, which fits pixel 7 counted from zero with 12 as the highest
    // number, not its place among the three curves.
    struct Case {
        const char* name;
        DoubleYPlot* plot;
        PlotMenu* menu;
        QWidget* view;
        QWidget* reset;
        QStringList labels;
        QColor curve;
    } cases[] = {
        {"IVL",
         ivl.plot,
         ivl.plot_menu,
         &ivl,
         ivl.reset_button,
         {"Voltage (V)", "Current (mA)", "Luminance (mcd/m²)", "Pixel 1", "Pixel 4"},
         curveColour(1, 4)},
        {"Lifetime",
         life.plot,
         life.plot_menu,
         &life,
         life.reset_button,
         {"Elapsed Time (Hours)", "Current (mA)", "Pixel 3", "Pixel 12"},
         curveColour(6, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = dir.filePath(QString::fromLatin1(c.name));
        const QSize size = c.plot->size();
        // A plot that was never laid out would make the size comparisons below meaningless, and
        // its width is a divisor further on.
        ASSERT_GT(size.width(), 400);

        // PNG at the size shown, and at a larger width with the same proportions.
        ASSERT_EQ(saveThrough(c.menu, base + ".png"), QString());
        const QImage shown(base + ".png");
        // The widget's size is in logical pixels and the picture's in device pixels, hence the
        // ratio.
        EXPECT_EQ(shown.size(), size * c.plot->devicePixelRatioF());
        const PngFacts facts = factsOf(shown, c.curve);
        EXPECT_GT(facts.colours, 20) << "a plot has many colours, a blank picture few";
        EXPECT_TRUE(facts.hasColour) << "a curve's colour is in the picture";
        // The suffix in capitals has to be recognised as well. A width of 0, the default in
        // saveThrough, asks for the size shown.
        ASSERT_EQ(saveThrough(c.menu, base + " wide.PNG", 2400), QString());
        const QImage wide(base + " wide.PNG");
        EXPECT_EQ(wide.width(), 2400);
        // The exact height is seldom a whole number, so one pixel of rounding is allowed: a plot
        // of 800 by 503 gives 1509, one of 810 by 503 gives 1490.4.
        EXPECT_NEAR(wide.height(), size.height() * 2400.0 / size.width(), 1.0);

        // The view's controls are not part of the picture: they lie beside the plot, not on it.
        const QRect plotArea(c.plot->mapTo(c.view, QPoint(0, 0)), c.plot->size());
        EXPECT_FALSE(plotArea.intersects(c.reset->geometry()));

        // SVG: well-formed XML whose text elements hold the axis labels and the legend.
        ASSERT_EQ(saveThrough(c.menu, base + ".svg"), QString());
        QFile svgFile(base + ".svg");
        ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
        QString error;
        const QStringList texts = svgTexts(svgFile.readAll(), &error);
        EXPECT_EQ(error, QString());
        // The list is searched for whole entries, so a label split over several text elements
        // would not be found.
        for (const QString& label : c.labels)
            EXPECT_TRUE(texts.contains(label))
                << label.toStdString() << " in " << texts.join(" | ").toStdString();

        // PDF: a valid file of one page.
        ASSERT_EQ(saveThrough(c.menu, base + ".pdf"), QString());
        EXPECT_EQ(pdfPages(base + ".pdf"), 1);
    }
}

// The status page's pictures: the plot as it shows, copied from its screen, is the picture drawn
// afresh; the recorded vector drawing, written out on another thread, is the SVG export.
TEST(PlotExport, PicturesForTheStatusPageAreThoseOfTheExport) {
    LifetimePlot life;
    fillLifetime(life);
    const QImage drawn = PlotExport::image(life.plot);
    const QImage copied = PlotExport::shown(life.plot);
    // The loops below use one picture's coordinates for both, so unequal sizes have to end the
    // test here.
    ASSERT_EQ(copied.size(), drawn.size());
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += drawn.pixel(x, y) != copied.pixel(x, y);
    // The screen's curves are drawn by its envelope layer, which may place an edge pixel otherwise.
    EXPECT_LT(differing, drawn.width() * drawn.height() / 20) << differing << " pixels differ";
    EXPECT_EQ(QImage::fromData(PlotExport::png(copied), "PNG").size(), drawn.size());

    // The drawing is recorded here, on the thread that owns the widget; the other thread then
    // needs only the recording.
    const QPicture drawing = PlotExport::vectorDrawing(life.plot);
    QByteArray written;
    // Both captures are by reference, and the join on the same line makes sure that the thread is
    // done before they are read or destroyed.
    std::thread([&] { written = PlotExport::svg(drawing, QStringLiteral("Lifetime")); }).join();
    QString error;
    const QStringList texts = svgTexts(written, &error);
    EXPECT_EQ(error, QString());
    // Compared as lists, so the texts have to come in the same order too.
    EXPECT_EQ(texts, svgTexts(PlotExport::render(life.plot, PlotExport::Format::Svg), &error));
    // The same text at the same sizes, in the same box.
    const auto attributes = [](const QByteArray& svg, const char* name) {
        QStringList values;
        QXmlStreamReader xml(svg);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement)
                if (const QStringRef v = xml.attributes().value(QLatin1String(name)); !v.isEmpty())
                    values << v.toString();
        return values;
    };
    const QByteArray direct = PlotExport::render(life.plot, PlotExport::Format::Svg);
    // (The drawing's state changes are grouped otherwise, so the sizes are compared as a set.)
    EXPECT_EQ(attributes(written, "font-size").toSet(), attributes(direct, "font-size").toSet());
    EXPECT_EQ(attributes(written, "viewBox"), attributes(direct, "viewBox"));
    // Two empty sets would be equal as well, so this shows that the comparison of sizes had
    // something to compare.
    EXPECT_FALSE(attributes(written, "font-size").isEmpty());
}

TEST(PlotExport, FailuresAreReportedAndClipboardTakesTheImage) {
    QTemporaryDir dir;
    IVLPlot ivl;
    fillIvl(ivl);
    EXPECT_TRUE(saveThrough(ivl.plot_menu, dir.filePath("missing/plot.png")).contains("missing/plot.png"));
    EXPECT_TRUE(saveThrough(ivl.plot_menu, dir.filePath("plot.jpg")).contains(".png, .pdf or .svg"));
    // A refused format must not leave an empty file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("plot.jpg")));

    ivl.plot_menu->copy_action->trigger();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), ivl.plot->size() * ivl.plot->devicePixelRatioF());

    // The dialog proposes the tab's folder and "{device} IVL.png"; home when the folder is gone.
    ivl.plot_menu->setSaveLocation([&] { return qMakePair(dir.path(), QStringLiteral("OLED 7")); });
    EXPECT_EQ(ivl.plot_menu->proposedPath(), QDir(dir.path()).filePath("OLED 7 IVL.png"));
    ivl.plot_menu->setSaveLocation([&] { return qMakePair(dir.filePath("gone"), QStringLiteral("A")); });
    EXPECT_EQ(ivl.plot_menu->proposedPath(), QDir::home().filePath("A IVL.png"));
    LifetimePlot life;
    // Without a save location there is no device name to put in front, and the folder is home.
    EXPECT_EQ(life.plot_menu->proposedPath(), QDir::home().filePath("Lifetime.png"));
}

TEST(LogAxis, DecadeLabelsCarryTheirOwnPrefix) {
    const struct {
        double tick;
        const char* label;
    } cases[] = {{1e-12, "1 p"}, {1e-9, "1 n"},  {1e-8, "10 n"}, {1e-7, "100 n"}, {1e-6, "1 µ"},
                 {1e-3, "1 m"},  {0.01, "10 m"}, {1, "1"},       {100, "100"},    {1e3, "1 k"}};
    // The prefix takes a power of a thousand and the number keeps the rest: 1e-8 is 10 times 1e-9,
    // so "10 n".
    for (const auto& c : cases)
        EXPECT_EQ(SILogTicker::label(c.tick), QString::fromUtf8(c.label)) << c.tick;

    SILogTicker ticker;
    QVector<double> ticks;
    QVector<QString> labels;
    ticker.generate(QCPRange(2e-9, 5e-3), QLocale::c(), 'g', 6, ticks, nullptr, &labels);
    ASSERT_FALSE(ticks.isEmpty());
    for (double tick : ticks) {
        // A tick on a decade has a whole logarithm, such as -8 for 1e-8; a tick at 2e-8 would give
        // about -7.7 and fail.
        const double decade = std::log10(tick);
        EXPECT_NEAR(decade, std::round(decade), 1e-9) << tick;
    }
}

TEST(LogAxis, IvlCurvesDrawMagnitudesSkipZerosAndComeBackWhole) {
    // The choice of axis is kept in the settings, so one left behind by another test would change
    // the starting scale.
    QSettings().remove("plots");
    IVLPlot view;
    view.resetPlot({1}, true);
    view.addCurve("1");
    PixelRecord record = PlotTestData::record({-1.0, 0.0, 0.5, 1.0, 2.0}, 1e-3);
    QVector<double> current = record.value("Current");
    // Index 3 is the point at 1 V. With the zero at 0 V, two of the five points cannot be drawn on
    // a logarithmic axis.
    current[3] = qQNaN();
    record.insert("Current", current);
    view.updatePlot(record);
    // The pointer is used again after both switches, so the view has to refill this curve rather
    // than replace it.
    QCPCurve* curve = view.curves().first().primary;

    view.plot_menu->log_left_action->setChecked(true);
    EXPECT_EQ(view.plot->yAxis->scaleType(), QCPAxis::stLogarithmic);
    EXPECT_EQ(view.plot->yAxis2->scaleType(), QCPAxis::stLinear);
    // -1 V gives -1 mA, drawn as 1 mA; 0 A and NaN have no place on the axis.
    QVector<double> keys, values;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it) {
        keys << it->key;
        values << it->value;
    }
    EXPECT_EQ(keys, (QVector<double>{-1.0, 0.5, 2.0}));
    EXPECT_EQ(values, (QVector<double>{1e-3, 0.5e-3, 2e-3}));
    view.plot->applyAutoRange();
    EXPECT_GT(view.plot->yAxis->range().lower, 0.0);
    EXPECT_LT(view.plot->yAxis->range().lower, 0.5e-3);
    EXPECT_GT(view.plot->yAxis->range().upper, 2e-3);
    // Logarithmic ticks carry their own prefix, so the axis names the plain unit; the linear axis
    // has it in the label, as checked at the end.
    EXPECT_EQ(view.plot->yAxis->label(), QStringLiteral("Current (A)"));

    // Kept for the next plot of the kind.
    IVLPlot next;
    EXPECT_TRUE(next.plot_menu->log_left_action->isChecked());
    EXPECT_EQ(next.plot->yAxis->scaleType(), QCPAxis::stLogarithmic);
    EXPECT_FALSE(next.plot_menu->log_right_action->isChecked());
    LifetimePlot other;
    EXPECT_EQ(other.plot->yAxis->scaleType(), QCPAxis::stLinear);

    // Back to linear: every point as measured, signs and all.
    view.plot_menu->log_left_action->setChecked(false);
    // The zero and the NaN are back too, so the points come from the measured record and not from
    // what was drawn.
    EXPECT_EQ(curve->dataCount(), 5);
    EXPECT_EQ(curve->data()->at(0)->value, -1e-3);
    EXPECT_EQ(view.plot->yAxis->label(), QStringLiteral("Current (mA)"));
    QSettings().remove("plots");
}

TEST(LogAxis, LifetimePointsWithoutAPlaceBreakTheLine) {
    QSettings().remove("plots");
    LifetimePlot view;
    view.resetPlot({1});
    // Two cycles go in before the switch and two after it, to cover both the conversion of points
    // already plotted and the conversion of new ones.
    auto cycle = [&](double seconds, double current) {
        CycleRecord record;
        record.insert(1, PlotTestData::lifetimePoint(seconds, current, 100));
        view.updatePlot(record);
    };
    cycle(0, 1e-3);
    cycle(3600, 0.0);
    view.plot_menu->log_left_action->setChecked(true);
    cycle(7200, -2e-3);
    cycle(10800, 0.0);
    const auto data = view.primaryCurve(1)->data();
    // A point without a place stays as NaN instead of being dropped as in the IVL plot, because
    // the gap in the line depends on it.
    ASSERT_EQ(data->size(), 4);
    EXPECT_EQ(data->at(0)->value, 1e-3);
    EXPECT_TRUE(std::isnan(data->at(1)->value)); // plotted before the switch, taken along
    EXPECT_EQ(data->at(2)->value, 2e-3);
    EXPECT_TRUE(std::isnan(data->at(3)->value));
    view.plot->applyAutoRange();
    EXPECT_GT(view.plot->yAxis->range().lower, 0.0);
    EXPECT_EQ(view.plot->yAxis2->scaleType(), QCPAxis::stLinear);
    QSettings().remove("plots");
}

TEST(CursorReadout, NamesThePixelAndTheNearestPointsValues) {
    QSettings().remove("plots");
    IVLPlot ivl;
    fillIvl(ivl);
    // With the secondary curves hidden, the nearest point can only be a primary one, yet the text
    // still has to give its luminance.
    ivl.showHideRight(false);
    ivl.plot->replot();
    const CursorReadout* readout = ivl.plot->findChild<CursorReadout*>();
    ASSERT_NE(readout, nullptr);
    // Pixel 2's point at 1.5 V: 3 mA and 6 mcd/m² (the secondary quantity of the same point).
    const QPoint point(int(ivl.plot->xAxis->coordToPixel(1.5)), int(ivl.plot->yAxis->coordToPixel(3e-3)));
    // The cursor is about 3.6 pixels off the point, so the readout has to find the nearest point
    // and give its values, not those under the cursor.
    EXPECT_EQ(readout->textAt(point + QPoint(3, -2)),
              QString::fromUtf8("Pixel 2\n1.5 V\nCurrent: 3 mA\nLuminance: 6 mcd/m²"));
    EXPECT_EQ(readout->textAt(QPoint(ivl.plot->width() - 5, 5)), QString());

    LifetimePlot life;
    fillLifetime(life);
    const QCPGraph* curve = life.secondaryCurve(7);
    // Index 6 is the cycle at 3600 s. Asked through the secondary curve, the readout still names
    // the current first.
    EXPECT_EQ(life.readout(curve, 6),
              QString::fromUtf8("Pixel 7\n1.000 h\nCurrent: 13.94 mA\nLuminance: 2.094 kcd/m²"));
    EXPECT_EQ(CursorReadout::valueText(0.00125, "A"), QStringLiteral("1.25 mA"));
    EXPECT_EQ(CursorReadout::valueText(350, "cd/m<sup>2</sup>"), QString::fromUtf8("350 cd/m²"));
}
