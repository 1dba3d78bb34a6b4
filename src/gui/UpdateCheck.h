#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

#include "gui/Version.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// What one update check found.
struct UpdateOutcome {
    enum class Kind { Available, UpToDate, Error };
    Kind kind = Kind::Error;
    QString version; // Available: the published version's normalised text
    QString reason;  // Error: what went wrong, for the log
};
Q_DECLARE_METATYPE(UpdateOutcome)

// Reading the published version file. Pure functions, so every encoding case is testable
// without a network.
namespace VersionFile {

// UTF-16: a byte-order mark decides the byte order, little-endian without one. Nothing when the
// bytes are not UTF-16 (an odd count, an unpaired surrogate).
std::optional<QString> decodeUtf16(const QByteArray& bytes);

// Strict UTF-8 (a leading UTF-8 byte-order mark is dropped). Nothing on any invalid sequence.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

// White space trimmed from both ends, every "-" made ".", then every "v" at either end removed.
QString clean(const QString& text);

// The version the file publishes, or nothing when it holds no valid version.
//
// The UTF-16 reading comes first. Text in UTF-8 with an even byte count also decodes as UTF-16,
// into characters that are no version, so whether a correct file ("3.0.10" or "3.0.10\n") could
// be read would hang on its trailing line end; when the UTF-16 reading gives no valid version the
// UTF-8 reading is tried as well. The two never compete: a version is ASCII, whose UTF-16 form has
// a zero byte in every pair and a byte-order mark is never valid UTF-8.
std::optional<Version> parse(const QByteArray& body);

// The outcome of comparing a published version with the running one: available when it is newer
// by PEP 440 ordering and its normalised text holds no "b" (no beta, and nothing that reads so).
UpdateOutcome compare(const std::optional<Version>& published, const Version& current);

} // namespace VersionFile

// One update check at a time: an asynchronous HTTP GET of the version file, bounded in time and
// size, then VersionFile's reading. The GUI thread never waits on the network; the outcome comes
// as a signal, and every failure (no network, a refused connection, a TLS or HTTP error, the time
// limit, a body too large to be a version file) is the error outcome.
class UpdateCheck : public QObject {
    Q_OBJECT

public:
    // The whole fetch, connection to last byte. The version file is a few bytes, so a few seconds
    // are ample on any working connection and short enough that nobody waits on a dead one.
    static constexpr std::chrono::milliseconds TIME_LIMIT{5000};
    // A version file holds one identifier; anything larger is not one, and is not downloaded.
    static constexpr qint64 MAX_BODY_BYTES = 4096;

    explicit UpdateCheck(QObject* parent = nullptr);
    ~UpdateCheck() override;

    void setTimeLimit(std::chrono::milliseconds limit) { time_limit = limit; }
    std::chrono::milliseconds timeLimit() const { return time_limit; }

    // Starts fetching url and returns at once; `finished` follows. While a check runs, a further
    // start does nothing and returns false.
    bool start(const QUrl& url, const Version& current);
    bool isRunning() const { return reply != nullptr; }

signals:
    void finished(const UpdateOutcome& outcome);

private:
    void abortWith(const QString& reason);
    void replyFinished();

    QNetworkAccessManager* network = nullptr;
    QNetworkReply* reply = nullptr;
    QTimer* deadline = nullptr;
    std::chrono::milliseconds time_limit = TIME_LIMIT;
    Version current_version;
    QString abort_reason;
};
