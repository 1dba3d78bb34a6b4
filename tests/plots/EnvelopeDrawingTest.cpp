/*
 * Holds the fast drawing of dense curves against slower reference pictures. Points are grouped by
 * traceOf into an EnvelopeTrace, which EnvelopePainter puts either straight into an image or
 * through a QPainter; the reference strokes each segment with the pen. Where antialiasing may
 * differ, unexplainedPixels compares with a small reach and tolerance; where two routes must agree
 * exactly, differingPixels does. The later tests feed whole plots through updatePlot and
 * flushAppends and compare the screen with a forced replot, so the screen has to be grabbed before
 * that replot. The min-max index is checked separately against a plain scan.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "PlotTestData.h"
#include "plots/ColumnEnvelope.h"
#include "plots/EnvelopeLayer.h"
#include "plots/IVLCurve.h"
#include "plots/IVLPlot.h"
#include "plots/LifetimeCurve.h"
#include "plots/LifetimeGraph.h"
#include "plots/LifetimePlot.h"
#include "plots/MinMaxIndex.h"

namespace {

// Pixels of a that no pixel near the same place in b explains: a pixel passes when each of its
// channels lies within the range that channel takes in b's (2 reach + 1)-pixel square around it,
// widened by tolerance. Antialiasing moves edges by a fraction of a pixel and blends them with
// what lies beside; a curve drawn in the wrong place or colour, or missing, fails.
int unexplainedPixels(const QImage& a, const QImage& b, int reach, int tolerance, QPoint* where = nullptr) {
    // One shared format makes the channel values comparable whatever format the two pictures came
    // in.
    const QImage ia = a.convertToFormat(QImage::Format_ARGB32);
    const QImage ib = b.convertToFormat(QImage::Format_ARGB32);
    int bad = 0;
    for (int y = 0; y < ia.height(); ++y) {
        for (int x = 0; x < ia.width(); ++x) {
            const QRgb p = ia.pixel(x, y);
            // The range starts inverted, so the first pixel read sets both limits. If the square
            // lies wholly outside b it stays inverted, and with the small tolerances used here the
            // pixel counts as bad.
            int low[4] = {255, 255, 255, 255}, high[4] = {0, 0, 0, 0};
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int qx = x + dx, qy = y + dy;
                    // At the border the square is cut to the part inside b, so edge pixels have a
                    // narrower range to pass in.
                    if (qx < 0 || qy < 0 || qx >= ib.width() || qy >= ib.height())
                        continue;
                    const QRgb q = ib.pixel(qx, qy);
                    const int c[4] = {qRed(q), qGreen(q), qBlue(q), qAlpha(q)};
                    for (int k = 0; k < 4; ++k) {
                        low[k] = std::min(low[k], c[k]);
                        high[k] = std::max(high[k], c[k]);
                    }
                }
            }
            const int c[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
            bool ok = true;
            // With a tolerance of 24, a channel that runs from 100 to 200 in b's square accepts 76
            // to 224 in a. All four channels have to pass.
            for (int k = 0; k < 4; ++k)
                ok &= c[k] >= low[k] - tolerance && c[k] <= high[k] + tolerance;
            if (!ok) {
                // Only the first bad pixel in row order is reported; with none, the caller's point
                // is left as it was.
                if (where && bad == 0)
                    *where = QPoint(x, y);
                ++bad;
            }
        }
    }
    return bad;
}

int differingPixels(const QImage& a, const QImage& b, QPoint* where = nullptr) {
    const QImage ia = a.convertToFormat(QImage::Format_ARGB32);
    const QImage ib = b.convertToFormat(QImage::Format_ARGB32);
    // Pictures of different size count as wholly different, and the return comes before any pixel
    // is read, since b might not have it. The reported place is then not set.
    if (ia.size() != ib.size())
        return ia.width() * ia.height();
    int count = 0;
    for (int y = 0; y < ia.height(); ++y) {
        for (int x = 0; x < ia.width(); ++x) {
            if (ia.pixel(x, y) != ib.pixel(x, y)) {
                if (where && count == 0)
                    *where = QPoint(x, y);
                ++count;
            }
        }
    }
    return count;
}

// The ground is opaque white, so translucent pens blend against the same colour in the pictures
// compared.
QImage blank(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Every segment of the polyline drawn with the pen, as the plot drew it before envelopes.
QImage everyPoint(const QVector<QPointF>& points, const EnvelopeStyle& style, QSize size) {
    QImage image = blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QVector<QLineF> lines;
    if (style.dashed) {
        // The dashes arrive as separate segments already cut to length for the pen width, which is
        // why the pen below stays solid in both cases.
        lines = LifetimeGraph::dashes(points, style.width);
    } else {
        // A list of one point gives no segment, so callers that want a lone point pass it twice.
        for (int i = 1; i < points.size(); ++i)
            lines.append(QLineF(points.at(i - 1), points.at(i)));
    }
    // Lines drawn separately are not joined. Square caps lengthen each by half the pen width, 1.5
    // pixels for a width of 3, and so cover the gaps at the corners. Dashes take flat caps, since
    // the same lengthening would close up their gaps.
    painter.setPen(QPen(style.colour, style.width, Qt::SolidLine, style.dashed ? Qt::FlatCap : Qt::SquareCap,
                        Qt::BevelJoin));
    painter.drawLines(lines);
    return image;
}

// Points go in one by one in index order, each added to the groups its predecessors left, before
// the trace is built from the finished groups.
EnvelopeTrace traceOf(const QVector<QPointF>& points) {
    QVector<ColumnGroup> groups;
    for (int i = 0; i < points.size(); ++i)
        ColumnGroups::addPoint(groups, i, points.at(i));
    return EnvelopeTrace::build(groups);
}

// The direct route: pixels are written into the image for the columns from 0 up to the width, with
// no QPainter involved.
QImage rastered(const QVector<QPointF>& points, const EnvelopeStyle& style, QSize size) {
    QImage image = blank(size);
    EnvelopePainter::raster(image, traceOf(points), style, 0, size.width());
    return image;
}

// The painter route. The painter is handed over with its default hints, unlike in everyPoint,
// where antialiasing is switched on first.
QImage painted(const QVector<QPointF>& points, const EnvelopeStyle& style, QSize size) {
    QImage image = blank(size);
    QPainter painter(&image);
    EnvelopePainter::draw(&painter, traceOf(points), style, QPointF(0, 0), 1.0);
    return image;
}

double noise(int i, int seed) {
    const quint64 h = (static_cast<quint64>(i) * 31 + seed) * 0x9E3779B97F4A7C15ull;
    return static_cast<double>((h >> 40) & 0xFFFF) / 65536.0 - 0.5;
}

} // namespace

// Built value by value, built whole, or built whole over a larger index and then grown by
// appends (as a curve is after its old points are merged), the index answers alike.
TEST(MinMaxIndex, AnswersEveryStretchAsAScanWould) {
    // A fixed seed keeps the sequence of queries the same, so a failure can be repeated.
    std::mt19937 random(7);
    enum class Built { ByAppends, Whole, WholeThenAppends };
    // The sizes lie on and beside powers of two, such as 15, 16 and 17, where an index built in
    // levels is most likely to go wrong, and start from the empty index.
    for (Built built : {Built::ByAppends, Built::Whole, Built::WholeThenAppends})
        for (int size : {0, 1, 8, 9, 15, 16, 17, 64, 65, 255, 256, 4097, 70000}) {
            SCOPED_TRACE(::testing::Message() << "size " << size << ", built " << static_cast<int>(built));
            std::vector<double> values(size);
            // Every 97th value, from index 3 on, is NaN. It must not become an extreme or spoil
            // the extremes of its neighbours.
            for (int i = 0; i < size; ++i)
                values[i] = i % 97 == 3 ? qQNaN() : std::sin(i * 0.37) * 100 + noise(i, 1);
            const auto valueAt = [&](long long i) { return values[static_cast<std::size_t>(i)]; };
            MinMaxIndex index;
            if (built == Built::ByAppends) {
                for (double value : values)
                    index.append(value);
            } else if (built == Built::Whole) {
                index.rebuild(size, valueAt);
            } else {
                // Values near -1e9 lie far below the data, which stays within about 101 of zero,
                // so one left over from the old history would show as a wrong minimum.
                for (int i = 0; i < 5000; ++i)
                    index.append(-1e9 + i); // a longer earlier history whose levels are reused
                // For 70000 values, 23333 are rebuilt and 46667 appended. For sizes 0 and 1 the
                // head is 0, so the rebuild has to empty the index.
                const int head = size / 3;
                index.rebuild(head, valueAt);
                for (int i = head; i < size; ++i)
                    index.append(values[i]);
            }
            ASSERT_EQ(index.size(), size);
            // The size itself can be drawn because the end of a stretch is exclusive. Equal ends
            // give an empty stretch, which is also a valid query.
            std::uniform_int_distribution<int> pick(0, std::max(0, size));
            for (int q = 0; q < 300; ++q) {
                int from = pick(random), to = pick(random);
                if (from > to)
                    std::swap(from, to);
                // If the stretch is empty or holds nothing but NaN, low stays above high, and the
                // index has to report an empty range.
                double low = INFINITY, high = -INFINITY;
                for (int i = from; i < to; ++i) {
                    if (!std::isnan(values[i])) {
                        low = std::min(low, values[i]);
                        high = std::max(high, values[i]);
                    }
                }
                const MinMaxIndex::Range r = index.query(from, to, valueAt);
                if (low > high) {
                    EXPECT_TRUE(r.empty()) << from << ".." << to;
                } else {
                    // Exact equality is right here, since a minimum or maximum is one of the
                    // stored values and involves no rounding.
                    EXPECT_EQ(r.low, low) << from << ".." << to;
                    EXPECT_EQ(r.high, high) << from << ".." << to;
                }
            }
        }
}

// The envelope drawing against every point drawn with the pen, for the shapes the plots meet.
TEST(EnvelopeDrawing, LooksLikeEveryPointDrawnWithThePen) {
    // The width matches the dense cases: 24000 points at 60 a column, or 100000 at 250, fill
    // exactly 400 columns.
    const QSize size(400, 240);
    struct Case {
        const char* name;
        std::function<QVector<QPointF>()> points;
        double width;
        bool dashed;
    };
    // Coordinates are pixels with y growing downwards. The cases cover dense and sparse stretches,
    // both in one curve, curves that come back to columns already visited, and dashes.
    const Case cases[] = {
        {"noise filling the height, 60 points a column",
         [] {
             QVector<QPointF> p;
             // The noise spans 20 to 220, so the band stays inside the picture's 240 rows.
             for (int i = 0; i < 24000; ++i)
                 p << QPointF(i / 60.0, 120 + 200 * noise(i, 3));
             return p;
         },
         3.0, false},
        {"decaying curve with 0.5 % noise, 250 points a column",
         [] {
             QVector<QPointF> p;
             for (int i = 0; i < 100000; ++i) {
                 const double x = i / 250.0;
                 // The factor 0.01 on noise of plus or minus 0.5 gives the 0.5 % in the name.
                 p << QPointF(x, 230 - 200 * std::exp(-x / 120) * (1 + 0.01 * noise(i, 4)));
             }
             return p;
         },
         3.0, false},
        {"steps and spikes between dense stretches",
         [] {
             QVector<QPointF> p;
             for (int i = 0; i < 8000; ++i) {
                 const double x = i / 20.0;
                 // The jumps at 130 and 260 give near-vertical strokes. The spikes start at point
                 // 700, which is x = 35, and come back every 1500 points, or 75 columns.
                 double y = x < 130 ? 40 : x < 260 ? 200 : 110;
                 if (i % 1500 == 700)
                     y = 5;
                 p << QPointF(x, y + 4 * noise(i, 5));
             }
             return p;
         },
         3.0, false},
        {"sparse sweep, ordinary line",
         [] {
             QVector<QPointF> p;
             // Points lie 6.3 pixels apart, so most columns hold none and are crossed only by the
             // line between two points.
             for (int i = 0; i <= 60; ++i)
                 p << QPointF(10 + i * 6.3, 230 - 220 * std::pow(i / 60.0, 3));
             return p;
         },
         2.5, false},
        {"hysteresis sweep of 2000 points",
         [] {
             QVector<QPointF> p;
             for (int i = 0; i < 2000; ++i) {
                 // u climbs to 1 at point 1000 and falls again, so columns are visited twice by
                 // points far apart in order. The way back is raised by up to 12 pixels, which
                 // brings the two branches close together at small u.
                 const double u = i < 1000 ? i / 1000.0 : (2000 - i) / 1000.0;
                 p << QPointF(10 + 380 * u, 230 - 220 * std::pow(u, 4) - (i < 1000 ? 0 : 12 * u));
             }
             return p;
         },
         2.5, false},
        {"sparse spiral through every angle, with repeated points",
         [] {
             QVector<QPointF> p;
             for (int i = 0; i < 400; ++i) {
                 // Nearly seven turns with the radius growing to about 116 pixels, which still
                 // fits. Every 37th point is doubled to give segments of zero length.
                 const double turn = i * 0.11, radius = 8 + i * 0.27;
                 p << QPointF(200 + radius * std::cos(turn), 120 + radius * std::sin(turn) * 0.9);
                 if (i % 37 == 0)
                     p << p.last();
             }
             return p;
         },
         3.0, false},
        {"dashed noisy flat curve",
         [] {
             // The noise spans 70 to 170 and the curve crosses itself within each column, so the
             // dashes have to come out along a band rather than a thin line.
             QVector<QPointF> p;
             for (int i = 0; i < 24000; ++i)
                 p << QPointF(i / 60.0, 120 + 100 * noise(i, 6));
             return p;
         },
         3.0, true},
        {"dashed sparse curve",
         [] {
             QVector<QPointF> p;
             for (int i = 0; i <= 40; ++i)
                 p << QPointF(10 + i * 9.5, 120 + 90 * std::sin(i * 0.3));
             return p;
         },
         3.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<QPointF> points = c.points();
        const EnvelopeStyle style{QColor::fromHsv(90, 255, 200), c.width, c.dashed};
        const QImage full = everyPoint(points, style, size);
        // A few pixels in a thousand may take more than a pixel's move: where two lines pass
        // closer than the pen's width the band fills the narrow gap between them.
        const int allowed = size.width() * size.height() / 2000;
        // Both drawing routes meet the same limits, and each comparison runs both ways: a stroke
        // missing from one picture is found from the picture that has it.
        for (const QImage& envelope : {rastered(points, style, size), painted(points, style, size)}) {
            QPoint at;
            EXPECT_LE(unexplainedPixels(envelope, full, 1, 24, &at), allowed)
                << "first at " << at.x() << "," << at.y();
            EXPECT_LE(unexplainedPixels(full, envelope, 1, 24, &at), allowed)
                << "first at " << at.x() << "," << at.y();
            // With a reach of two pixels nearly everything must be explained: 48 pixels of 96000
            // are allowed at reach 1, but only 6 here.
            EXPECT_LE(unexplainedPixels(envelope, full, 2, 24, &at), allowed / 8)
                << "first at " << at.x() << "," << at.y();
            EXPECT_LE(unexplainedPixels(full, envelope, 2, 24, &at), allowed / 8)
                << "first at " << at.x() << "," << at.y();
        }
    }
}

// A line between two sparse points, drawn pixel by pixel, against Qt drawing it with the pen:
// the same pixels, shaded alike to within a small step of antialiasing.
TEST(EnvelopeDrawing, SparseLinesShadeAsQtStrokesThem) {
    const QSize size(48, 48);
    struct Case {
        const char* name;
        QPointF a, b;
        double width;
        bool dashed;
    };
    // Most ends lie off the pixel grid so that edges get partial coverage. The lone point is a
    // segment of zero length, which the square cap still makes visible.
    const Case cases[] = {
        {"level", {8.3, 20.5}, {40.2, 20.5}, 3.0, false},
        {"upright", {20.4, 6.1}, {21.2, 41.7}, 3.0, false},
        {"30 degrees", {6.0, 30.0}, {40.0, 10.37}, 3.0, false},
        {"45 degrees, off the pixel grid", {7.25, 7.6}, {37.25, 37.6}, 3.0, false},
        {"steep", {22.6, 40.0}, {25.1, 5.0}, 2.5, false},
        {"short, as in a sweep", {20.2, 20.7}, {21.5, 22.1}, 3.0, false},
        {"a point drawn alone", {24.3, 24.3}, {24.3, 24.3}, 3.0, false},
        {"thin", {5.0, 12.2}, {43.0, 30.9}, 1.0, false},
        {"dashed, 20 degrees", {4.0, 10.0}, {44.0, 24.56}, 3.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EnvelopeStyle style{QColor(20, 90, 200), c.width, c.dashed};
        const QVector<QPointF> points{c.a, c.b};
        const QImage qt = everyPoint(points, style, size);
        const QImage ours = rastered(points, style, size);
        int worst = 0, beyondAStep = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = qt.pixel(x, y), q = ours.pixel(x, y);
                // Alpha is left out because both pictures start from opaque white.
                const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q))});
                worst = std::max(worst, d);
                beyondAStep += d > 32 ? 1 : 0;
            }
        }
        // One pixel may be off by up to a quarter of the channel range, and at most four by more
        // than 32, so a shifted or thinner line fails even though rounding passes.
        EXPECT_LE(worst, 64);
        EXPECT_LE(beyondAStep, 4);
    }
}

TEST(EnvelopeDrawing, RedrawingSomeColumnsGivesTheSamePixels) {
    const QSize size(300, 200);
    QVector<QPointF> points;
    // 300 dense columns with a jump of 90 pixels every 700 points, followed below by sparse points
    // that run on beyond the right edge.
    for (int i = 0; i < 9000; ++i)
        points << QPointF(i / 30.0, 100 + 80 * noise(i, 8) + (i % 700 == 5 ? 90 : 0));
    for (int i = 0; i < 30; ++i)
        points << QPointF(300 + i * 7, 100 - i * 3.0);
    const EnvelopeTrace trace = traceOf(points);
    // The translucent colour shows a column painted twice as too dark, and the dashes show a
    // pattern that starts afresh at a strip's edge.
    const EnvelopeStyle style{QColor(200, 40, 40, 180), 3.0, true};
    QImage whole = blank(size);
    EnvelopePainter::raster(whole, trace, style, 0, size.width());
    QImage pieces = blank(size);
    // Strips of 37 do not divide 300: the last one runs from 296 to 333, so raster also has to
    // cope with an end beyond the image.
    for (int from = 0; from < size.width(); from += 37)
        EnvelopePainter::raster(pieces, trace, style, from, from + 37);
    QPoint at;
    EXPECT_EQ(differingPixels(whole, pieces, &at), 0) << at.x() << "," << at.y();
}

namespace {

// A shown lifetime plot fed with made-up cycles. The index runs on through fill() and next(), so
// time keeps increasing however the two are mixed. Use fill() first, then append single records,
// and take screen() for the picture.
struct LifetimeRun {
    LifetimePlot plot;
    qint64 index = 0;
    bool noisy;

    explicit LifetimeRun(bool noisy_data) : noisy(noisy_data) {
        plot.resize(900, 600);
        plot.show();
        // The pixel list has to be given before the first record, and covers every pixel that
        // next() puts into one.
        QList<int> pixels;
        for (int p = 1; p <= LifetimePlot::kPixels; ++p)
            pixels << p;
        plot.resetPlot(pixels);
    }
    // Makes one record for all pixels and moves the clock on. Time is taken from the index before
    // it is raised and noise from the index after, so the first record has time 0 and noise of
    // index 1.
    CycleRecord next() {
        CycleRecord c;
        const double t = 60.0 * static_cast<double>(index++);
        for (int pixel = 1; pixel <= LifetimePlot::kPixels; ++pixel) {
            const double n = noise(static_cast<int>(index), pixel);
            // Noisy data give all pixels the same level, so their bands lie on top of one another.
            // Otherwise pixel 1 sits at 2.05e-3, pixel 2 at 2.1e-3 and so on, each with a tenth of
            // a percent of noise.
            const double current = noisy ? 2e-3 * (1 + 0.01 * n) : (2e-3 + 5e-5 * pixel) * (1 + 0.002 * n);
            // The decay constant of 3.6e6 is 60000 cycles of 60, so after 20000 cycles the curves
            // stand at about 72 % of their start.
            const double luminance =
                noisy ? 1000 + 5 * n : (1000 + 30 * pixel) * std::exp(-t / 3.6e6) * (1 + 0.005 * n);
            c.insert(pixel, PlotTestData::lifetimePoint(t, current, luminance));
        }
        return c;
    }
    void fill(int cycles) {
        for (int i = 0; i < cycles; ++i)
            plot.updatePlot(next());
        // One forced replot after all the records leaves a complete picture for later appends to
        // build on.
        plot.plot->replot(QCustomPlot::rpImmediateRefresh);
        QCoreApplication::processEvents();
    }
    QImage screen() {
        // Waiting paints and replots run first, so the grab shows what a user would see.
        QCoreApplication::processEvents();
        return plot.plot->grab().toImage();
    }
};

} // namespace

// Points appended one cycle at a time and drawn alone give the picture a whole replot gives.
TEST(EnvelopeDrawing, AppendedPointsDrawnAloneMatchAWholeReplot) {
    for (bool noisy : {false, true}) {
        SCOPED_TRACE(noisy ? "noise-filled" : "realistic");
        LifetimeRun run(noisy);
        run.fill(20000);
        // Room to the right so that the next points leave the axes as they are.
        run.plot.plot->xAxis->setRange(run.plot.plot->xAxis->range().lower,
                                       run.plot.plot->xAxis->range().upper * 1.05);
        // The widened value axes leave room for noise peaks. In x, 5 % of 20000 cycles is about
        // 1000, well over the 300 appended below.
        run.plot.plot->yAxis->setRange(run.plot.plot->yAxis->range().lower * 0.98,
                                       run.plot.plot->yAxis->range().upper * 1.02);
        run.plot.plot->yAxis2->setRange(run.plot.plot->yAxis2->range().lower * 0.98,
                                        run.plot.plot->yAxis2->range().upper * 1.02);
        // The range changes are drawn now; left pending, they would make the first append a whole
        // replot.
        run.plot.plot->replot(QCustomPlot::rpImmediateRefresh);
        int alone = 0;
        for (int i = 0; i < 300; ++i) {
            run.plot.updatePlot(run.next());
            // A true result means that the new points were drawn alone onto the existing picture.
            alone += run.plot.plot->flushAppends() ? 1 : 0;
        }
        // Without this check the comparison below could pass by setting one whole replot against
        // another.
        EXPECT_EQ(alone, 300);
        // The appended picture has to be taken before the replot that overwrites it.
        const QImage appended = run.screen();
        run.plot.plot->replot(QCustomPlot::rpImmediateRefresh);
        const QImage whole = run.screen();
        QPoint at;
        EXPECT_EQ(differingPixels(appended, whole, &at), 0) << at.x() << "," << at.y();
    }
}

TEST(EnvelopeDrawing, AppendedSweepPointsDrawnAloneMatchAWholeReplot) {
    IVLPlot plot;
    plot.resize(800, 500);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    plot.resetPlot({1, 2, 3, 4}, true);
    QVector<double> voltages;
    // Up from 0 to 2.99, then 3.00 down to 0.01, so the sweep comes back over its own columns.
    for (int i = 0; i < 600; ++i)
        voltages << (i < 300 ? i : 600 - i) * 0.01;
    for (int pixel = 1; pixel <= 3; ++pixel) {
        plot.addCurve(QString::number(pixel));
        // A record holds the whole sweep so far, not just the newest point: step n passes the
        // first n voltages.
        for (int n = 1; n <= voltages.size(); ++n)
            plot.updatePlot(PlotTestData::record(voltages.mid(0, n), pixel));
    }
    // Zoomed out by hand, so that the last pixel's sweep stays within the axes.
    plot.plot->xAxis->setRange(-1, 4);
    plot.plot->yAxis->setRange(-1, 40);
    plot.plot->yAxis2->setRange(-1, 70);
    plot.addCurve(QStringLiteral("4"));
    // Drawn after both the new ranges and the new curve, so nothing is left that would force a
    // whole replot at the first append.
    plot.plot->replot(QCustomPlot::rpImmediateRefresh);
    int alone = 0;
    for (int n = 1; n <= voltages.size(); ++n) {
        plot.updatePlot(PlotTestData::record(voltages.mid(0, n), 4));
        alone += plot.plot->flushAppends() ? 1 : 0;
    }
    // All 600 points must have been drawn alone, the turning point included.
    EXPECT_EQ(alone, voltages.size());
    QCoreApplication::processEvents();
    const QImage appended = plot.plot->grab().toImage();
    plot.plot->replot(QCustomPlot::rpImmediateRefresh);
    QCoreApplication::processEvents();
    const QImage whole = plot.plot->grab().toImage();
    QPoint at;
    EXPECT_EQ(differingPixels(appended, whole, &at), 0) << at.x() << "," << at.y();
}

// What makes an append redraw the whole plot instead of its new points alone.
TEST(EnvelopeDrawing, WholeReplotWhenTheAxesOrTheAreaChange) {
    // In a case, change runs first, then the record from point is appended, and check looks at the
    // plot afterwards. The field alone tells whether the append may leave the rest of the picture
    // untouched.
    struct Case {
        const char* name;
        std::function<void(LifetimeRun&)> change; // done before the append
        std::function<CycleRecord(LifetimeRun&)> point;
        bool alone;
        std::function<void(LifetimeRun&)> check;
    };
    const Case cases[] = {
        {"a point within the axes", [](LifetimeRun&) {}, [](LifetimeRun& r) { return r.next(); }, true,
         [](LifetimeRun&) {}},
        {"a new greatest value", [](LifetimeRun&) {},
         [](LifetimeRun& r) {
             CycleRecord c = r.next();
             // Pixel 3 normally sits near 2.15e-3, so 5e-3 goes beyond the axis. The axis must
             // grow to take it while automatic ranging stays on.
             c.at(3).at(QStringLiteral("Current")) = 5e-3;
             return c;
         },
         false,
         [](LifetimeRun& r) {
             EXPECT_GE(r.plot.plot->yAxis->range().upper, 5e-3);
             EXPECT_TRUE(r.plot.plot->autoRangeEnabled(r.plot.plot->yAxis));
         }},
        {"a value that takes the axis to another SI prefix", [](LifetimeRun&) {},
         [](LifetimeRun& r) {
             CycleRecord c = r.next();
             // At 1.5 the unit passes from mA to A, so the label and tick texts change along with
             // the range.
             c.at(3).at(QStringLiteral("Current")) = 1.5;
             return c;
         },
         false,
         [](LifetimeRun& r) { EXPECT_EQ(r.plot.plot->yAxis->label(), QStringLiteral("Current (A)")); }},
        {"a resize",
         [](LifetimeRun& r) {
             r.plot.resize(700, 500);
             // The posted events are delivered now, so the layout has its new size before the
             // point arrives.
             QCoreApplication::sendPostedEvents();
         },
         [](LifetimeRun& r) { return r.next(); }, false, [](LifetimeRun&) {}},
        {"a pan with the mouse",
         [](LifetimeRun& r) {
             // The same drag as a user's: press, a move with the button held, release. It shifts
             // the axes and ends automatic ranging.
             DoubleYPlot* plot = r.plot.plot;
             const QPoint from = plot->axisRect()->rect().center();
             const QPoint to = from + QPoint(-40, 20);
             QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
             QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(plot, &move);
             QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
         },
         [](LifetimeRun& r) { return r.next(); }, false,
         [](LifetimeRun& r) { EXPECT_FALSE(r.plot.plot->autoRangeEnabled(r.plot.plot->xAxis)); }},
        {"a zoom with the wheel",
         [](LifetimeRun& r) {
             DoubleYPlot* plot = r.plot.plot;
             const QPoint at = plot->axisRect()->rect().center();
             // One wheel notch at the centre of the axes, which changes the ranges.
             QWheelEvent wheel(QPointF(at), plot->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(plot, &wheel);
         },
         [](LifetimeRun& r) { return r.next(); }, false, [](LifetimeRun&) {}},
        {"the secondary curves hidden", [](LifetimeRun& r) { r.plot.right_check->setChecked(false); },
         [](LifetimeRun& r) { return r.next(); }, false, [](LifetimeRun&) {}},
    };
    // Each case gets a plot of its own, since a zoom or a pan would carry over into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LifetimeRun run(false);
        run.fill(3000);
        // The axes have taken the data with headroom; the next points fit.
        run.plot.updatePlot(run.next());
        // Proves that a plain append is drawn alone here, so a replot seen later comes from the
        // case itself.
        EXPECT_TRUE(run.plot.plot->flushAppends());
        // Created after the first append, so that only replots caused by the change and the tested
        // point are counted.
        QSignalSpy replots(run.plot.plot, &QCustomPlot::afterReplot);
        c.change(run);
        run.plot.updatePlot(c.point(run));
        const bool alone = run.plot.plot->flushAppends();
        // A whole replot may be queued rather than done inside flushAppends, so the count is read
        // only after the event loop has run.
        QCoreApplication::processEvents();
        if (c.alone) {
            EXPECT_TRUE(alone);
            EXPECT_EQ(replots.count(), 0);
        } else {
            // At least one, not exactly one: the change can cause a replot of its own before the
            // append does.
            EXPECT_GE(replots.count(), 1);
        }
        c.check(run);
        // Whichever way it was drawn, the screen shows what a whole replot shows.
        const QImage shown = run.screen();
        run.plot.plot->replot(QCustomPlot::rpImmediateRefresh);
        QPoint at;
        EXPECT_EQ(differingPixels(shown, run.screen(), &at), 0) << at.x() << "," << at.y();
    }
}

// Export paints the curves on a painter of its own (no cached picture): the same plot.
TEST(EnvelopeDrawing, ExportDrawsWhatTheScreenShows) {
    // Noise-filled data make wide bands, where filling by polygon and filling by pixel row have
    // the most edges to disagree on.
    LifetimeRun run(true);
    run.fill(30000);
    const QImage screen = run.screen();
    // Exported at the widget's own size, so that pixels can be compared place by place.
    const QPixmap exported = run.plot.plot->toPixmap(run.plot.plot->width(), run.plot.plot->height());
    // The export fills bands as polygons where the screen fills pixel rows: they may part by a
    // few pixels in a thousand where antialiased edges meet.
    const int allowed = screen.width() * screen.height() / 2000;
    QPoint at;
    // Compared both ways, so that a part missing from either the export or the screen is noticed.
    EXPECT_LE(unexplainedPixels(exported.toImage(), screen, 1, 24, &at), allowed) << at.x() << "," << at.y();
    EXPECT_LE(unexplainedPixels(screen, exported.toImage(), 1, 24, &at), allowed) << at.x() << "," << at.y();
}
