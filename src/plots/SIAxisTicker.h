#pragma once

#include <QString>

#include <qcustomplot.h>

// The SI prefix that suits a visible range: the one that brings the larger of |lower| and |upper|
// into [1, 1000). scale multiplies a value into the prefixed unit.
struct SIPrefix {
    double scale = 1.0;
    QString prefix;

    static SIPrefix forValue(double magnitude);
    static SIPrefix forRange(const QCPRange& range);
};

// The unit a time axis in hours is shown in: minutes below an hour, days from three days on,
// otherwise hours. scale multiplies hours into the unit.
struct TimeUnit {
    double scale = 1.0;
    QString name; // "Minutes", "Hours", "Days"

    static TimeUnit forRange(const QCPRange& range);
};

// Tick labels scaled to the SI prefix of the range being ticked, so that "0.0004" on an axis in A
// reads "0.4" on the same axis labelled in mA. With prefixes off it behaves as the plain ticker.
// An axis of times in hours is ticked in its TimeUnit instead: nobody reads "mHours".
class SIAxisTicker : public QCPAxisTicker {
public:
    void setPrefixed(bool prefixed) { prefixed_ = prefixed; }
    bool prefixed() const { return prefixed_; }
    void setHours(bool hours) { hours_ = hours; }
    bool hours() const { return hours_; }

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override;

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    bool prefixed_ = true;
    bool hours_ = false;
    double scale_ = 1.0;
};

// Axis labels are drawn as plain text: turns a rich-text unit such as "cd/m<sup>2</sup>" into
// "cd/m²" (super- and subscript digits and signs become their Unicode forms, other markup is
// dropped, entities decoded).
QString plainUnitText(const QString& richText);
