/*
 * Labels every tick of a logarithmic axis with a prefix chosen from that tick alone.
 */
#include "plots/SILogTicker.h"

#include <cmath>

#include "plots/SIAxisTicker.h"

SILogTicker::SILogTicker() {
    setLogBase(10);
    // Eight subticks fall at 2 to 9 times the decade's value.
    setSubTickCount(8);
}

QString SILogTicker::label(double tick) {
    const SIPrefix prefix = SIPrefix::forValue(tick);
    const double mantissa = tick * prefix.scale;
    const QString number = QString::number(mantissa, 'g', 3);
    return prefix.prefix.isEmpty() ? number : QStringLiteral("%1 %2").arg(number, prefix.prefix);
}

QString SILogTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return label(tick);
}
