#pragma once

#include <algorithm>
#include <climits>

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QVector>

class QPainter;

// Dense curves drawn at the cost of the screen, not of the data.
//
// A curve's points are taken in drawing order and gathered by the device pixel column they fall
// in (ColumnGroup). Where three or more consecutive points share a column, the line between them
// covers that column from the least to the greatest of them, so the column is drawn as that span,
// widened by the pen (a "run" of such columns is one band); the line to and from neighbouring
// columns is kept. Elsewhere the curve is drawn as its ordinary line segments. However many
// points a curve holds, what is drawn is bounded by the plot's width.
//
// All coordinates are device pixels from the top-left corner of the drawing area.

struct ColumnGroup {
    static constexpr int kGap = INT_MIN; // column of a marker: the line breaks here

    int column = 0;
    int count = 0;      // points in the group
    int firstIndex = 0; // index of its first point in the curve's data
    QPointF first;
    QPointF last;
    double low = 0.0; // least and greatest y of its points
    double high = 0.0;

    bool isGap() const { return column == kGap; }
};

// Makes room for `more` elements after the last, growing the storage by half at least: a curve
// adds to its kept vectors with every appended point, and QVector::reserve takes exactly what it
// is asked for, so a reservation one larger each time would move the whole vector each time.
template <typename T> void reserveRoom(QVector<T>& vector, int more) {
    const int needed = vector.size() + more;
    if (vector.capacity() < needed)
        vector.reserve(std::max(needed, vector.capacity() + vector.capacity() / 2));
}

namespace ColumnGroups {
// The column of an x position (far positions are held at a distance that int can carry).
int columnOf(double x);
// Adds a point: it joins the last group when it falls in the same column, else opens a group.
// A non-finite point breaks the line.
void addPoint(QVector<ColumnGroup>& groups, int index, const QPointF& point);
// Adds a whole column's worth of points at once (count > 0, finite first and last).
void addColumn(QVector<ColumnGroup>& groups, const ColumnGroup& group);
void addGap(QVector<ColumnGroup>& groups);
} // namespace ColumnGroups

// What is drawn for a curve: bands of dense columns and the line segments between them.
struct EnvelopeTrace {
    // Consecutive dense columns first, first + 1, ...: the extent of the curve's centre line in each.
    struct Run {
        int first = 0;
        QVector<float> top;
        QVector<float> bottom;
        int last() const { return first + top.size() - 1; }
    };
    // A line segment and the length of line drawn before it (where a dash pattern stands).
    struct Stroke {
        QLineF line;
        double phase = 0.0;
    };
    QVector<Run> runs;
    QVector<Stroke> strokes;

    static EnvelopeTrace build(const QVector<ColumnGroup>& groups);
    // The same, into this trace, reusing its storage: a plot rebuilds its traces on every
    // redraw, and fresh buffers of this size cost a page fault per 4 KiB each time.
    void rebuild(const QVector<ColumnGroup>& groups);
};

// How a trace is drawn: the curve's pen colour and width (device pixels), solid or dashed
// (Qt's dash pattern: 4 widths on, 2 off, continued along the line).
struct EnvelopeStyle {
    QColor colour;
    double width = 1.0;
    bool dashed = false;

    // Columns a band reaches beyond its own on either side, and how far it reaches up and down:
    // half the pen for a solid line, whose square caps and joins stand out over its points;
    // nothing for dashes, whose flat ends stop at the points of the steep lines a dense column holds.
    int reach() const;
    double halfWidth() const { return dashed ? 0.0 : width / 2.0; }
};

namespace EnvelopePainter {
// A run's drawn extent: for its columns first - reach .. last + reach that lie in [from, to),
// the top and bottom edge of the band (the centre-line extent of the columns within reach,
// widened by half the pen).
struct Outline {
    int first = 0;
    QVector<double> top;
    QVector<double> bottom;
};
Outline outline(const EnvelopeTrace::Run& run, const EnvelopeStyle& style, int from, int to);

// Short solid segments that make up the dashes of a stroke.
void appendDashes(QVector<QLineF>& out, const EnvelopeTrace::Stroke& stroke, double width);

// Draws a trace on any painter (screen, image, PDF, SVG): bands as filled outlines, segments
// with the pen (dashes cut from the trace's own phases). origin is where the area's top-left
// corner lies in the painter's coordinates; scale maps device pixels to them.
void draw(QPainter* painter, const EnvelopeTrace& trace, const EnvelopeStyle& style, const QPointF& origin,
          double scale);

// Per canvas column, the rows [top, bottom) that bands drawn later fill whole in an opaque
// colour: what is drawn there first cannot show.
struct Cover {
    int top = 0;
    int bottom = 0;
};
using Occlusion = QVector<Cover>;
// Adds the rows that the trace's bands fill whole in the columns [from, to) (as one stretch per
// column: overlapping ones are joined, else the longer is kept). Opaque colours only.
void addFullRows(Occlusion& cover, const EnvelopeTrace& trace, const EnvelopeStyle& style, int from, int to);

// Draws the columns [from, to) of a trace into canvas (premultiplied ARGB, the area itself), over
// what is there, pixel by pixel: bands a span of rows at a time, with their top and bottom pixels
// antialiased, leaving out rows that hidden says later bands fill; segments as Qt's raster engine
// strokes them, antialiased. The same columns drawn again give the same pixels, so a part of the
// canvas can be redrawn alone.
void raster(QImage& canvas, const EnvelopeTrace& trace, const EnvelopeStyle& style, int from, int to,
            const Occlusion* hidden = nullptr);
} // namespace EnvelopePainter
