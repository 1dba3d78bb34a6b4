#include "plots/ColumnEnvelope.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPen>

namespace {

// Line segments are clipped to this square around the area, so that a point far outside the
// view (after zooming in) still gives a segment in the right direction that painters can carry.
constexpr double kGuard = 1e5;
constexpr int kDenseCount = 3;
// Columns filled together: rows every column of a chunk covers are filled as one span.
constexpr int kChunk = 16;

bool finite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// The length of a line. std::hypot also guards against overflow, which coordinates within the
// guard square never reach, and costs several times more.
inline double lengthOf(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

bool insideGuard(const QPointF& p) {
    return std::abs(p.x()) <= kGuard && std::abs(p.y()) <= kGuard;
}

// Liang-Barsky clipping of a segment to the guard square; false when nothing is left.
bool clipToGuard(QPointF& a, QPointF& b) {
    if (insideGuard(a) && insideGuard(b))
        return true;
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() + kGuard, kGuard - a.x(), a.y() + kGuard, kGuard - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF from = a;
    a = from + QPointF(dx, dy) * t0;
    b = from + QPointF(dx, dy) * t1;
    return true;
}

// x * a / 255 on all four channels of a premultiplied pixel.
inline quint32 byteMul(quint32 x, quint32 a) {
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// The same without branches, for pixels whose coverage varies from one to the next (at 0 it
// leaves dst as it is: byteMul by 255 is exact).
inline void blendAny(quint32& dst, quint32 src, quint32 coverage) {
    const quint32 s = byteMul(src, coverage);
    dst = s + byteMul(dst, 255 - (s >> 24));
}

// floor and ceil of values well within int's range, without the library calls.
inline int floorInt(double v) {
    const int i = static_cast<int>(v);
    return i - (v < i ? 1 : 0);
}
inline int ceilInt(double v) {
    const int i = static_cast<int>(v);
    return i + (v > i ? 1 : 0);
}

// Source-over of a premultiplied colour at coverage 0..255.
inline void blend(quint32& dst, quint32 src, quint32 coverage) {
    if (coverage == 0)
        return;
    const quint32 s = coverage >= 255 ? src : byteMul(src, coverage);
    const quint32 alpha = s >> 24;
    dst = alpha == 255 ? s : s + byteMul(dst, 255 - alpha);
}

inline quint32 coverageOf(int row, double top, double bottom) {
    const double covered = std::min(row + 1.0, bottom) - std::max(static_cast<double>(row), top);
    if (covered <= 0.0)
        return 0;
    return covered >= 1.0 ? 255u : static_cast<quint32>(std::lround(covered * 255.0));
}

} // namespace

namespace ColumnGroups {

int columnOf(double x) {
    return static_cast<int>(std::floor(std::clamp(x, -1e9, 1e9)));
}

void addPoint(QVector<ColumnGroup>& groups, int index, const QPointF& point) {
    if (!finite(point)) {
        addGap(groups);
        return;
    }
    const int column = columnOf(point.x());
    if (!groups.isEmpty() && !groups.last().isGap() && groups.last().column == column) {
        ColumnGroup& group = groups.last();
        ++group.count;
        group.last = point;
        group.low = std::min(group.low, point.y());
        group.high = std::max(group.high, point.y());
        return;
    }
    ColumnGroup group;
    group.column = column;
    group.count = 1;
    group.firstIndex = index;
    group.first = group.last = point;
    group.low = group.high = point.y();
    groups.append(group);
}

void addColumn(QVector<ColumnGroup>& groups, const ColumnGroup& group) {
    groups.append(group);
}

void addGap(QVector<ColumnGroup>& groups) {
    if (groups.isEmpty() || groups.last().isGap())
        return;
    ColumnGroup gap;
    gap.column = ColumnGroup::kGap;
    groups.append(gap);
}

} // namespace ColumnGroups

EnvelopeTrace EnvelopeTrace::build(const QVector<ColumnGroup>& groups) {
    EnvelopeTrace trace;
    trace.rebuild(groups);
    return trace;
}

void EnvelopeTrace::rebuild(const QVector<ColumnGroup>& groups) {
    EnvelopeTrace& trace = *this;
    // Cleared vectors keep their capacity.
    trace.runs.clear();
    trace.strokes.clear();
    double length = 0.0;
    bool havePrevious = false;
    QPointF previous;

    // The run being gathered, in drawing order (it may run leftwards: a sweep going back).
    struct Column {
        int column;
        float top, bottom;
    };
    QVector<Column> run;
    run.reserve(groups.size());
    int direction = 0;
    auto closeRun = [&]() {
        if (run.isEmpty())
            return;
        if (direction < 0)
            std::reverse(run.begin(), run.end());
        Run out;
        out.first = run.first().column;
        out.top.resize(run.size());
        out.bottom.resize(run.size());
        float* top = out.top.data();
        float* bottom = out.bottom.data();
        for (int i = 0; i < run.size(); ++i) {
            top[i] = run.at(i).top;
            bottom[i] = run.at(i).bottom;
        }
        trace.runs.append(std::move(out));
        run.clear();
        direction = 0;
    };
    auto addStroke = [&](QPointF a, QPointF b) {
        if (!clipToGuard(a, b))
            return;
        trace.strokes.append(Stroke{QLineF(a, b), length});
        length += lengthOf(b.x() - a.x(), b.y() - a.y());
    };

    for (const ColumnGroup& group : groups) {
        if (group.isGap()) {
            closeRun();
            havePrevious = false;
            continue;
        }
        if (group.count < kDenseCount) {
            closeRun();
            if (havePrevious)
                addStroke(previous, group.first);
            if (group.count > 1)
                addStroke(group.first, group.last);
            previous = group.last;
            havePrevious = true;
            continue;
        }
        Column column{group.column, static_cast<float>(group.low), static_cast<float>(group.high)};
        const int step = run.isEmpty() ? 0 : group.column - run.last().column;
        const bool continues = havePrevious && !run.isEmpty() && (step == 1 || step == -1) &&
                               (direction == 0 || direction == step);
        if (continues) {
            // The line between neighbouring dense columns crosses their shared edge: both cover
            // it up to that crossing.
            const double edge = step > 0 ? group.column : run.last().column;
            const double dx = group.first.x() - previous.x();
            const double t = dx == 0.0 ? 0.5 : std::clamp((edge - previous.x()) / dx, 0.0, 1.0);
            const float crossing = static_cast<float>(previous.y() + t * (group.first.y() - previous.y()));
            Column& before = run.last();
            before.top = std::min(before.top, crossing);
            before.bottom = std::max(before.bottom, crossing);
            column.top = std::min(column.top, crossing);
            column.bottom = std::max(column.bottom, crossing);
            direction = step;
        } else {
            closeRun();
            if (havePrevious)
                addStroke(previous, group.first);
        }
        run.append(column);
        previous = group.last;
        havePrevious = true;
    }
    closeRun();
}

int EnvelopeStyle::reach() const {
    return static_cast<int>(std::floor(std::max(0.0, width) / 2.0 + 0.25));
}

namespace EnvelopePainter {

Outline outline(const EnvelopeTrace::Run& run, const EnvelopeStyle& style, int from, int to) {
    const int reach = style.reach();
    const double half = style.halfWidth();
    const int size = run.top.size();
    // Output index i is column run.first - reach + i.
    const int first = std::max(0, from - (run.first - reach));
    const int end = std::min(size + 2 * reach, to - (run.first - reach));
    Outline out;
    out.first = run.first - reach + first;
    if (end <= first)
        return out;
    out.top.resize(end - first);
    out.bottom.resize(end - first);
    for (int i = first; i < end; ++i) {
        double top = INFINITY, bottom = -INFINITY;
        for (int k = std::max(0, i - 2 * reach); k <= std::min(size - 1, i); ++k) {
            top = std::min(top, static_cast<double>(run.top.at(k)));
            bottom = std::max(bottom, static_cast<double>(run.bottom.at(k)));
        }
        out.top[i - first] = top - half;
        out.bottom[i - first] = bottom + half;
    }
    return out;
}

void appendDashes(QVector<QLineF>& out, const EnvelopeTrace::Stroke& stroke, double width) {
    const double w = std::max(1.0, width);
    const double on = 4.0 * w, period = 6.0 * w;
    const double length = lengthOf(stroke.line.dx(), stroke.line.dy());
    if (length <= 0.0)
        return;
    double position = 0.0;
    double inPeriod = std::fmod(stroke.phase, period);
    while (position < length) {
        const bool drawing = inPeriod < on - 1e-9;
        const double step = std::min((drawing ? on : period) - inPeriod, length - position);
        if (drawing)
            out.append(QLineF(stroke.line.pointAt(position / length),
                              stroke.line.pointAt((position + step) / length)));
        position += step;
        inPeriod += step;
        if (inPeriod >= period - 1e-9)
            inPeriod = 0.0;
    }
}

namespace {

QPen strokePen(const EnvelopeStyle& style, double width) {
    QPen pen(style.colour, width, Qt::SolidLine, style.dashed ? Qt::FlatCap : Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

QVector<QLineF> strokeLines(const EnvelopeTrace& trace, const EnvelopeStyle& style, double from, double to) {
    QVector<QLineF> lines;
    const double margin = style.width + 2.0;
    for (const EnvelopeTrace::Stroke& stroke : trace.strokes) {
        const double left = std::min(stroke.line.x1(), stroke.line.x2()) - margin;
        const double right = std::max(stroke.line.x1(), stroke.line.x2()) + margin;
        if (right < from || left > to)
            continue;
        if (style.dashed)
            appendDashes(lines, stroke, style.width);
        else
            lines.append(stroke.line);
    }
    return lines;
}

// The length of [t - r, t + r] that [-half, half] covers, given reach = half + r and
// most = 2 min(r, half).
inline double overlap(double t, double reach, double most) {
    return std::clamp(reach - std::abs(t), 0.0, most);
}

// Draws one line of the pen into the columns [from, to) of canvas, as Qt's raster engine draws
// each line of a drawLines call: the rectangle around the line, the pen's width across, its ends
// lengthened by half the width for square caps (a zero-length line is then a square), blended on
// its own over what is there. A pixel takes the share of its area that the rectangle covers,
// worked out along the line and across it as if the pixel were the square of its extent along
// those axes: exact for level and upright lines, and within a few percent at other angles.
// Sparse curves are thousands of such short lines; this costs a fraction of Qt's general path.
void strokeLine(uchar* bits, qsizetype stride, int height, QLineF line, double width, bool squareCaps,
                quint32 colour, int from, int to) {
    const double dx = line.dx(), dy = line.dy();
    const double length = lengthOf(dx, dy);
    if (!(length > 0.0) && !squareCaps)
        return;
    const double ux = length > 0.0 ? dx / length : 1.0, uy = length > 0.0 ? dy / length : 0.0;
    const double halfLength = length / 2.0 + (squareCaps ? width / 2.0 : 0.0);
    const double halfWidth = width / 2.0;
    const double cx = (line.x1() + line.x2()) / 2.0, cy = (line.y1() + line.y2()) / 2.0;
    // Half the pixel's extent along the line, and across it.
    const double r = (std::abs(ux) + std::abs(uy)) / 2.0;
    // Coverage 0..1 of both extents, as 0..255.
    const double toCoverage = 255.0 / (4.0 * r * r);
    const double inverseX = ux != 0.0 ? 1.0 / ux : 0.0, inverseY = uy != 0.0 ? 1.0 / uy : 0.0;
    const double reachAlong = halfLength + r, reachAcross = halfWidth + r;
    const double mostAlong = 2.0 * std::min(r, halfLength), mostAcross = 2.0 * std::min(r, halfWidth);
    const double extentY = reachAlong * std::abs(uy) + reachAcross * std::abs(ux);
    const int yFirst = std::max(0, ceilInt(std::max(-1e9, cy - extentY - 0.5)));
    const int yLast = std::min(height - 1, floorInt(std::min(1e9, cy + extentY - 0.5)));
    for (int y = yFirst; y <= yLast; ++y) {
        const double py = y + 0.5 - cy;
        // Pixel centres px (from the line's centre) where along = ux px + uy py lies within
        // reachAlong and across = ux py - uy px within reachAcross.
        double low = -INFINITY, high = INFINITY;
        const double alongOfRow = uy * py, acrossOfRow = ux * py;
        if (ux != 0.0) {
            const double a = (-reachAlong - alongOfRow) * inverseX, b = (reachAlong - alongOfRow) * inverseX;
            low = std::max(low, std::min(a, b));
            high = std::min(high, std::max(a, b));
        } else if (std::abs(alongOfRow) >= reachAlong) {
            continue;
        }
        if (uy != 0.0) {
            const double a = (acrossOfRow - reachAcross) * inverseY,
                         b = (acrossOfRow + reachAcross) * inverseY;
            low = std::max(low, std::min(a, b));
            high = std::min(high, std::max(a, b));
        } else if (std::abs(acrossOfRow) >= reachAcross) {
            continue;
        }
        const int xFirst = std::max(from, ceilInt(std::max(-1e9, cx + low - 0.5)));
        const int xLast = std::min(to - 1, floorInt(std::min(1e9, cx + high - 0.5)));
        auto* pixels = reinterpret_cast<quint32*>(bits + y * stride);
        for (int x = xFirst; x <= xLast; ++x) {
            const double px = x + 0.5 - cx;
            const double along = ux * px + alongOfRow, across = acrossOfRow - uy * px;
            const double covered =
                overlap(along, reachAlong, mostAlong) * overlap(across, reachAcross, mostAcross);
            blendAny(pixels[x], colour, std::min(255u, static_cast<quint32>(covered * toCoverage + 0.5)));
        }
    }
}

} // namespace

void draw(QPainter* painter, const EnvelopeTrace& trace, const EnvelopeStyle& style, const QPointF& origin,
          double scale) {
    painter->save();
    painter->translate(origin);
    painter->scale(1.0 / scale, 1.0 / scale);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(style.colour);
    for (const EnvelopeTrace::Run& run : trace.runs) {
        const Outline o = outline(run, style, INT_MIN / 2, INT_MAX / 2);
        QPolygonF shape;
        shape.reserve(4 * o.top.size());
        for (int i = 0; i < o.top.size(); ++i)
            shape << QPointF(o.first + i, o.top.at(i)) << QPointF(o.first + i + 1, o.top.at(i));
        for (int i = o.bottom.size() - 1; i >= 0; --i)
            shape << QPointF(o.first + i + 1, o.bottom.at(i)) << QPointF(o.first + i, o.bottom.at(i));
        painter->drawPolygon(shape, Qt::WindingFill);
    }
    painter->setBrush(Qt::NoBrush);
    painter->setPen(strokePen(style, style.width));
    painter->drawLines(strokeLines(trace, style, -INFINITY, INFINITY));
    painter->restore();
}

void addFullRows(Occlusion& cover, const EnvelopeTrace& trace, const EnvelopeStyle& style, int from, int to) {
    if (style.colour.alpha() != 255)
        return;
    const int reach = style.reach();
    from = std::max(0, from);
    to = std::min(static_cast<int>(cover.size()), to);
    for (const EnvelopeTrace::Run& run : trace.runs) {
        if (run.last() + reach < from || run.first - reach >= to)
            continue;
        const Outline o = outline(run, style, from, to);
        const int end = o.first + static_cast<int>(o.top.size());
        for (int x = o.first; x < end; ++x) {
            const int top = static_cast<int>(std::ceil(o.top.at(x - o.first)));
            const int bottom = static_cast<int>(std::floor(o.bottom.at(x - o.first)));
            if (top >= bottom)
                continue;
            Cover& c = cover[x];
            if (top <= c.bottom && bottom >= c.top && c.top < c.bottom) {
                c.top = std::min(c.top, top);
                c.bottom = std::max(c.bottom, bottom);
            } else if (bottom - top > c.bottom - c.top) {
                c = Cover{top, bottom};
            }
        }
    }
}

void raster(QImage& canvas, const EnvelopeTrace& trace, const EnvelopeStyle& style, int from, int to,
            const Occlusion* hidden) {
    const int width = canvas.width(), height = canvas.height();
    from = std::max(0, from);
    to = std::min(width, to);
    if (from >= to || height <= 0)
        return;
    const quint32 colour = qPremultiply(style.colour.rgba());
    const int reach = style.reach();
    uchar* bits = canvas.bits();
    const qsizetype stride = canvas.bytesPerLine();
    auto row = [&](int y) { return reinterpret_cast<quint32*>(bits + y * stride); };

    for (const EnvelopeTrace::Run& run : trace.runs) {
        if (run.last() + reach < from || run.first - reach >= to)
            continue;
        const Outline o = outline(run, style, from, to);
        const int first = o.first;
        const int end = o.first + static_cast<int>(o.top.size());
        for (int x0 = first; x0 < end; x0 += kChunk) {
            const int x1 = std::min(end, x0 + kChunk);
            double minTop = INFINITY, maxTop = -INFINITY, minBottom = INFINITY, maxBottom = -INFINITY;
            for (int x = x0; x < x1; ++x) {
                minTop = std::min(minTop, o.top.at(x - o.first));
                maxTop = std::max(maxTop, o.top.at(x - o.first));
                minBottom = std::min(minBottom, o.bottom.at(x - o.first));
                maxBottom = std::max(maxBottom, o.bottom.at(x - o.first));
            }
            const int yFirst = std::max(0, static_cast<int>(std::floor(minTop)));
            const int yEnd = std::min(height, static_cast<int>(std::ceil(maxBottom)));
            // Rows that every column of the chunk covers whole.
            const int coreFirst = std::max(yFirst, static_cast<int>(std::ceil(maxTop)));
            const int coreEnd = std::min(yEnd, static_cast<int>(std::floor(minBottom)));
            // Rows that later bands fill in every column of the chunk.
            int hiddenFirst = 0, hiddenEnd = 0;
            if (hidden) {
                hiddenFirst = INT_MIN;
                hiddenEnd = INT_MAX;
                for (int x = x0; x < x1; ++x) {
                    hiddenFirst = std::max(hiddenFirst, hidden->at(x).top);
                    hiddenEnd = std::min(hiddenEnd, hidden->at(x).bottom);
                }
            }
            for (int y = yFirst; y < yEnd; ++y) {
                if (y >= hiddenFirst && y < hiddenEnd) {
                    y = hiddenEnd - 1;
                    continue;
                }
                quint32* line = row(y);
                if (y >= coreFirst && y < coreEnd) {
                    if (qAlpha(colour) == 255) {
                        std::fill(line + x0, line + x1, colour);
                    } else {
                        for (int x = x0; x < x1; ++x)
                            blend(line[x], colour, 255);
                    }
                    continue;
                }
                for (int x = x0; x < x1; ++x)
                    blend(line[x], colour, coverageOf(y, o.top.at(x - o.first), o.bottom.at(x - o.first)));
            }
        }
    }

    const QVector<QLineF> lines = strokeLines(trace, style, from, to);
    if (style.width <= 1.0) {
        // Qt draws pens of a pixel or less with its cosmetic stroker, which shades otherwise.
        QPainter painter(&canvas);
        painter.setClipRect(QRect(from, 0, to - from, height));
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(strokePen(style, style.width));
        painter.drawLines(lines);
        return;
    }
    for (const QLineF& line : lines)
        strokeLine(bits, stride, height, line, style.width, !style.dashed, colour, from, to);
}

} // namespace EnvelopePainter
