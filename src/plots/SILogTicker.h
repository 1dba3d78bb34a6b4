#pragma once

#include <qcustomplot.h>

// Ticks of a logarithmic axis: one per decade (thinned when many decades show), unlabelled
// subticks between. Each label is the decade's value with its own SI prefix ("1 n", "10 n",
// "100 n", "1 µ"), since one prefix cannot suit a range over many decades; the axis label then
// names the plain unit.
class SILogTicker : public QCPAxisTickerLog {
public:
    SILogTicker();

    static QString label(double tick);

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
};
