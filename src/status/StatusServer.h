#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <QByteArray>
#include <QString>

#include "common/Errors.h"
#include "status/StatusSnapshot.h"

// The status server could not start (address not this computer's, port taken, ...).
QUARVEL_ERROR_KIND(StatusServerError, IOError);

// The read-only status server: a page for any browser, the status as JSON, the lifetime plot as
// SVG and PNG, and server-sent events, on a thread of its own. The program hands it snapshots by
// value; nothing a request does reaches back into the run.
//
// Paths: GET / (page), /api/status, /plot.svg, /plot.png, /events; every other path is 404, every
// other method 405. With a token, every request must present it ("Authorization: Bearer TOKEN" or
// "?token=TOKEN"), else 401. Connections, streams and request sizes are bounded.
class StatusServer {
public:
    static constexpr const char* kLoopback = "127.0.0.1";

    struct Options {
        QString address = QString::fromLatin1(kLoopback);
        int port = 0;  // 0: any free port
        QString token; // empty: no token asked for (allowed on 127.0.0.1 only)
    };

    StatusServer();
    ~StatusServer(); // stops
    StatusServer(const StatusServer&) = delete;
    StatusServer& operator=(const StatusServer&) = delete;

    // Whether these options may be used; an empty text when they may, else why not (a text for
    // the user). Any address but 127.0.0.1 needs a token.
    static QString refusal(const Options& options);

    // Listens and serves until stop(); StatusServerError when it cannot listen or refusal() objects.
    void start(const Options& options);
    void stop();
    bool isRunning() const;

    // "http://ADDRESS:PORT/", never with the token.
    QString url() const;
    int port() const;

    // The status from now on, and an event "status" to every stream.
    void publish(StatusSnapshot snapshot);
    // The status from now on (with the message in it), and an event "message" to every stream.
    void publishMessage(StatusSnapshot snapshot, const StatusSnapshot::Message& message);
    // The lifetime plot's two pictures: /plot.svg and /plot.png.
    enum class Picture { Svg, Png };
    // The picture's bytes from now on.
    void publishPlot(Picture picture, QByteArray data);
    // Whether the picture was asked for since the last call: the program draws one only then.
    bool takePlotWanted(Picture picture);
    // Whether anyone asked for the picture in the last few minutes: the program then draws it with
    // each cycle.
    bool plotWatched(Picture picture) const;

    // How many event streams are open (for tests and the dialog).
    int streams() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    QString url_;
    int port_ = 0;
};
