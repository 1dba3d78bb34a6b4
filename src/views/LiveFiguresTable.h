#pragma once

#include <QTableWidget>

#include "status/StatusSnapshot.h"

// The lifetime tab's live figures: one row per pixel with L/L0, the current and voltage now, each
// LT95 … LT50 reached (hours), projected (with its interval, marked * or *! as analyse marks
// them) or withheld (with the reason in its tooltip), and the pixel's state.
class LiveFiguresTable : public QTableWidget {
    Q_OBJECT
public:
    explicit LiveFiguresTable(QWidget* parent = nullptr);

    void showPixels(const QList<StatusSnapshot::Pixel>& pixels);

    // The text of one LTx cell, and its tooltip.
    static QString ltText(const std::optional<LifetimeFigures::Lifetime>& lt);
    static QString ltTip(const std::optional<LifetimeFigures::Lifetime>& lt);

    QSize sizeHint() const override;
};
