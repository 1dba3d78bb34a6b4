#pragma once

#include <qcustomplot.h>

#include "plots/EnvelopeCurve.h"

// A characterisation curve: its points keep the order in which they were measured (a hysteresis
// sweep runs back over its forward leg), drawn as column envelopes (EnvelopeCurve). Points are
// either appended (appendPoints) or replaced (replaceData), so the plot knows which it was.
class IVLCurve : public QCPCurve, public EnvelopeCurve {
    Q_OBJECT
public:
    IVLCurve(QCPAxis* keyAxis, QCPAxis* valueAxis);

    void replaceData(const QVector<double>& keys, const QVector<double>& values);
    // Appends the points of keys/values from index pointCount() on.
    void appendPoints(const QVector<double>& keys, const QVector<double>& values);
    // Whether keys/values hold the curve's points followed by more.
    bool extendedBy(const QVector<double>& keys, const QVector<double>& values) const;

    QCPAbstractPlottable* plottable() override { return this; }
    int pointCount() const override;
    void columnGroups(const ColumnMap& map, int from, QVector<ColumnGroup>& out) const override;

protected:
    void draw(QCPPainter* painter) override;
};
