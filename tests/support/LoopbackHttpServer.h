#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// An HTTP server on a loopback address for tests, in the test's own thread (it serves while the
// test processes events). Every GET gets the same answer, set by the test.
class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    enum class Behaviour {
        Serve,   // the status line, a Content-Length and the body
        Silent,  // accepts the connection, never answers
        Endless, // a 200 with no length, then body bytes for as long as the client reads
    };
    struct Answer {
        int status = 200;
        QByteArray body;
        Behaviour behaviour = Behaviour::Serve;
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);

    // Listens on address, on a free port. False when that fails.
    bool listen(const QString& address = QStringLiteral("127.0.0.1"));
    void setAnswer(const Answer& answer) { answer_ = answer; }
    QUrl url(const QString& path = QStringLiteral("/version.txt")) const;

    int requests() const { return requests_; }
    // Every request so far: its request line and headers, and its body.
    struct Request {
        QByteArray head;
        QByteArray body;
    };
    const QList<Request>& received() const { return received_; }
    qint64 bodyBytesSent() const { return body_bytes_sent_; }

    // A URL on a loopback port nobody listens on, so a connection there is refused.
    static QUrl refusingUrl(const QString& address = QStringLiteral("127.0.0.1"));

private:
    void accept();
    void readRequest(QTcpSocket* socket);
    void feed(QTcpSocket* socket);

    QTcpServer server_;
    Answer answer_;
    int requests_ = 0;
    QList<Request> received_;
    qint64 body_bytes_sent_ = 0;
};
