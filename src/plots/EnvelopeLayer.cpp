#include "plots/EnvelopeLayer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <thread>

#include <QPainter>
#include <QThread>

EnvelopeLayer::EnvelopeLayer(QCustomPlot* plot, QCPAxisRect* axisRect, const QString& layerName)
    : QCPLayerable(plot, layerName), axis_rect_(axisRect) {}

bool EnvelopeLayer::Key::operator==(const Key& other) const {
    if (area != other.area || scale != other.scale || ranges.size() != other.ranges.size() ||
        scaleTypes != other.scaleTypes)
        return false;
    for (int i = 0; i < ranges.size(); ++i) {
        if (ranges.at(i).lower != other.ranges.at(i).lower || ranges.at(i).upper != other.ranges.at(i).upper)
            return false;
    }
    return true;
}

QRect EnvelopeLayer::clipRect() const {
    return axis_rect_ ? axis_rect_->rect() : QCPLayerable::clipRect();
}

QRect EnvelopeLayer::area() const {
    // A layer's drawing is clipped to its clip rect one pixel up (QCPLayer::draw); the canvas
    // covers exactly that.
    return clipRect().translated(0, -1);
}

void EnvelopeLayer::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    // The canvas is copied pixel for pixel: no half-pixel shift (QCPPainter::setAntialiasing).
    painter->setAntialiasing(false);
}

bool EnvelopeLayer::drawsOnScreen(const QCPPainter* painter) const {
    return screen_pass_ && !painter->modes().testFlag(QCPPainter::pmVectorized) &&
           !painter->modes().testFlag(QCPPainter::pmNoCaching);
}

ColumnMap EnvelopeLayer::currentMap() const {
    ColumnMap map;
    map.area = area();
    map.scale = mParentPlot->bufferDevicePixelRatio();
    return map;
}

EnvelopeLayer::Key EnvelopeLayer::currentKey() const {
    Key key;
    key.area = area();
    key.scale = mParentPlot->bufferDevicePixelRatio();
    if (axis_rect_) {
        for (QCPAxis* axis : axis_rect_->axes()) {
            key.ranges.append(axis->range());
            key.scaleTypes.append(static_cast<int>(axis->scaleType()) * 2 + (axis->rangeReversed() ? 1 : 0));
        }
    }
    return key;
}

QList<EnvelopeCurve*> EnvelopeLayer::curves() const {
    QList<EnvelopeCurve*> out;
    if (!layer())
        return out;
    for (QCPLayerable* child : layer()->children()) {
        auto* curve = dynamic_cast<EnvelopeCurve*>(child);
        if (curve && child->realVisibility())
            out.append(curve);
    }
    return out;
}

bool EnvelopeLayer::onlyEnvelopeCurves() const {
    for (QCPLayerable* child : layer()->children()) {
        if (child != this && !dynamic_cast<EnvelopeCurve*>(child) && child->realVisibility())
            return false;
    }
    return true;
}

namespace {

// work(0) to work(count − 1) at once, work(0) on the calling thread.
void inParallel(int count, const std::function<void(int)>& work) {
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(std::max(0, count - 1)));
    for (int k = 1; k < count; ++k)
        threads.emplace_back(work, k);
    work(0);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

void EnvelopeLayer::renderStripe(QImage& canvas, int from, int to) const {
    for (int y = 0; y < canvas.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(canvas.scanLine(y));
        std::fill(row + from, row + to, 0u);
    }
    // What each curve's bands would draw under the full rows of the curves above it is left out.
    std::vector<EnvelopePainter::Occlusion> hidden(cache_.size());
    EnvelopePainter::Occlusion above(canvas.width());
    for (int i = cache_.size() - 1; i >= 0; --i) {
        hidden[i] = above;
        EnvelopePainter::addFullRows(above, cache_.at(i).trace, cache_.at(i).style, from, to);
    }
    for (int i = 0; i < cache_.size(); ++i) {
        const Cached& cached = cache_.at(i);
        if (cached.style.colour.alpha() > 0)
            EnvelopePainter::raster(canvas, cached.trace, cached.style, from, to, &hidden[i]);
    }
}

void EnvelopeLayer::renderColumns(int from, int to) {
    from = std::max(0, from);
    to = std::min(canvas_.width(), to);
    if (from >= to)
        return;
    // Columns are drawn independently of each other: a hundred files' curves over the whole
    // canvas are drawn in stripes side by side, one per processor, so that the window's thread
    // waits for a fraction of the time. Each stripe has a picture of its own over the same pixels,
    // so that no picture is shared between threads.
    const int stripes = std::clamp((to - from) / kStripeColumns, 1, QThread::idealThreadCount());
    const qint64 points = std::accumulate(cache_.begin(), cache_.end(), qint64(0),
                                          [](qint64 sum, const Cached& c) { return sum + c.count; });
    if (stripes == 1 || points < kStripedPoints) {
        renderStripe(canvas_, from, to);
        return;
    }
    // Through canvas_ once, so that it counts as changed for whatever caches pictures by their key.
    static_cast<void>(canvas_.bits());
    inParallel(stripes, [&](int k) {
        const int left = from + (to - from) * k / stripes;
        const int right = from + (to - from) * (k + 1) / stripes;
        QImage view(canvas_storage_.data(), canvas_.width(), canvas_.height(), canvas_.bytesPerLine(),
                    canvas_.format());
        renderStripe(view, left, right);
    });
}

void EnvelopeLayer::draw(QCPPainter* painter) {
    if (!drawsOnScreen(painter))
        return; // the curves draw themselves on other painters
    const ColumnMap map = currentMap();
    key_ = currentKey();
    // The entries keep their vectors' storage from one redraw to the next.
    const QList<EnvelopeCurve*> shown = curves();
    cache_.resize(shown.size());
    qint64 points = 0;
    for (int i = 0; i < shown.size(); ++i) {
        Cached& cached = cache_[i];
        EnvelopeCurve* curve = shown.at(i);
        cached.curve = curve;
        cached.plottable = curve->plottable();
        cached.revision = curve->dataRevision();
        cached.count = curve->pointCount();
        cached.style = curve->envelopeStyle(map.scale);
        points += cached.count;
    }
    // Each curve's columns only read its own points and the axes: many curves are taken apart on
    // several threads.
    const int workers =
        points < kStripedPoints ? 1 : std::min<int>(QThread::idealThreadCount(), shown.size());
    inParallel(workers, [&](int worker) {
        for (int i = worker; i < shown.size(); i += workers) {
            Cached& cached = cache_[i];
            cached.groups.clear();
            cached.curve->columnGroups(map, 0, cached.groups);
            cached.trace.rebuild(cached.groups);
        }
    });
    const QSize size(std::max(0, map.columns()), std::max(0, map.rows()));
    sizeCanvas(size);
    renderColumns(0, size.width());
    valid_ = !canvas_.isNull();
    if (valid_)
        painter->drawImage(QRectF(map.area.topLeft(), QSizeF(size) / map.scale), canvas_);
}

void EnvelopeLayer::sizeCanvas(QSize size) {
    if (canvas_.size() == size)
        return;
    const qsizetype bytesPerLine = static_cast<qsizetype>(size.width()) * 4;
    const size_t bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(size.height());
    canvas_ = QImage();
    if (bytes == 0)
        return;
    if (canvas_storage_.size() < bytes) {
        // The axis rect lies within the plot: room for the whole plot is never outgrown by it.
        const QSizeF plot = QSizeF(mParentPlot->viewport().size()) * mParentPlot->bufferDevicePixelRatio();
        const size_t whole =
            static_cast<size_t>(std::ceil(plot.width())) * 4 * static_cast<size_t>(std::ceil(plot.height()));
        canvas_storage_.resize(std::max(bytes, whole));
    }
    canvas_ = QImage(canvas_storage_.data(), size.width(), size.height(), bytesPerLine,
                     QImage::Format_ARGB32_Premultiplied);
}

std::optional<QRect> EnvelopeLayer::updateAppends() {
    if (!valid_ || !mParentPlot || !layer() || !(currentKey() == key_) || !onlyEnvelopeCurves())
        return std::nullopt;
    const QList<EnvelopeCurve*> shown = curves();
    if (shown.size() != cache_.size())
        return std::nullopt;
    const ColumnMap map = currentMap();
    double left = INFINITY, right = -INFINITY;
    double pad = 0.0;
    auto include = [&](const ColumnGroup& group) {
        if (group.isGap())
            return;
        left = std::min({left, static_cast<double>(group.column), group.first.x(), group.last.x()});
        right = std::max({right, group.column + 1.0, group.first.x(), group.last.x()});
    };
    for (int i = 0; i < shown.size(); ++i) {
        Cached& cached = cache_[i];
        EnvelopeCurve* curve = shown.at(i);
        if (cached.curve != curve || !cached.plottable || cached.revision != curve->dataRevision() ||
            curve->pointCount() < cached.count)
            return std::nullopt;
        const EnvelopeStyle style = curve->envelopeStyle(map.scale);
        if (style.colour != cached.style.colour || style.width != cached.style.width ||
            style.dashed != cached.style.dashed)
            return std::nullopt;
        if (curve->pointCount() == cached.count)
            continue;
        // The last group may take more points: work out the groups again from its first point.
        QVector<ColumnGroup>& groups = cached.groups;
        while (!groups.isEmpty() && groups.last().isGap())
            groups.removeLast();
        int from = 0;
        if (!groups.isEmpty()) {
            include(groups.last());
            from = groups.last().firstIndex;
            groups.removeLast();
        }
        // The line from the group before leads into the new ones.
        for (int k = groups.size() - 1; k >= 0; --k) {
            if (!groups.at(k).isGap()) {
                left = std::min(left, groups.at(k).last.x());
                right = std::max(right, groups.at(k).last.x());
                break;
            }
        }
        const int kept = groups.size();
        curve->columnGroups(map, from, groups);
        for (int k = kept; k < groups.size(); ++k)
            include(groups.at(k));
        cached.trace.rebuild(groups);
        cached.count = curve->pointCount();
        pad = std::max(pad, style.reach() + style.width + 2.0);
    }
    if (!(left <= right))
        return QRect();
    const int from = std::max(0, static_cast<int>(std::floor(std::max(-1e6, left - pad))));
    const int to = std::min(canvas_.width(), static_cast<int>(std::ceil(std::min(1e6, right + pad))) + 1);
    if (from >= to)
        return QRect();
    renderColumns(from, to);
    return QRect(from, 0, to - from, canvas_.height());
}

void EnvelopeLayer::copyToBuffer(QPainter* painter, const QRect& pixels) const {
    const ColumnMap map = currentMap();
    const QRectF target(map.area.left() + pixels.left() / map.scale,
                        map.area.top() + pixels.top() / map.scale, pixels.width() / map.scale,
                        pixels.height() / map.scale);
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->setClipRect(target);
    painter->drawImage(target, canvas_, QRectF(pixels));
    painter->restore();
}
