#pragma once

#include <optional>

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include "analysis/LifetimeFigures.h"

// What a watcher of a run sees: the state of both tabs, each lifetime pixel's latest point and
// figures, and the latest messages. A plain value, copied to the status server's thread.
struct StatusSnapshot {
    static constexpr int kMessages = 50;

    struct Software {
        QString name;    // "Zelvan Quarvel"
        QString version; // "3.0.2"
        QString program; // "quarvel" or "quarvel-cli"
    };

    struct Pixel {
        int pixel = 0;
        QString state = QStringLiteral("measuring"); // "measuring", "open", "switched out" or "ended"
        QString reason;                              // why it was switched out; empty otherwise
        std::optional<double> time_s;
        std::optional<double> voltage;
        std::optional<double> current;
        std::optional<double> luminance;
        std::optional<double> l_over_l0;
        LifetimeFigures::Lifetimes lt;
    };

    struct Lifetime {
        QString state = QStringLiteral("idle"); // "idle", "starting", "running" or "ending"
        QString device;
        QDateTime started; // invalid before the start
        std::optional<double> elapsed_h;
        std::optional<double> time_left_h;
        int cycles = 0;
        QList<Pixel> pixels;
    };

    struct Characterisation {
        QString state = QStringLiteral("idle");
        QString device;
        std::optional<int> pixel;
        std::optional<int> point;
        std::optional<int> points;
    };

    struct Message {
        QDateTime time;
        QString tab; // "lifetime" or "characterisation"
        QString text;
        bool error = false;

        QJsonObject toJson() const;
    };

    Software software;
    std::optional<Lifetime> lifetime;                 // empty where the program has no lifetime tab
    std::optional<Characterisation> characterisation; // empty where it has no characterisation tab
    QList<Message> messages;                          // oldest first, the last kMessages

    // Keeps the last kMessages.
    void addMessage(Message message);

    // The document of GET /api/status (README, "Status server").
    QJsonObject toJson() const;
};

Q_DECLARE_METATYPE(StatusSnapshot)
