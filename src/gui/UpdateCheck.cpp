/*
 * Fetches a small version file and turns it into one UpdateOutcome. start sends the request and
 * arms the deadline; the deadline and the size check both stop the fetch through abortWith, so
 * success, network error and abort all meet in replyFinished, which emits the outcome. A non-null
 * reply marks a check in progress, and abort_reason, cleared at each start, tells an abort made
 * here from a network error. The VersionFile functions work on the body alone and keep no state.
 */
#include "gui/UpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextCodec>
#include <QTimer>

namespace VersionFile {

std::optional<QString> decodeUtf16(const QByteArray& bytes) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    int start = 0;
    bool big_endian = false;
    if (bytes.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        start = 2;
    } else if (bytes.size() >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        start = 2;
        big_endian = true;
    }
    QString text;
    text.reserve((bytes.size() - start) / 2);
    bool high_pending = false;
    for (int i = start; i < bytes.size(); i += 2) {
        // Little-endian bytes 33 00 give 0x00 << 8 | 0x33, the character "3"; big-endian text
        // holds the same pair as 00 33.
        const char16_t unit =
            big_endian ? char16_t(data[i] << 8 | data[i + 1]) : char16_t(data[i + 1] << 8 | data[i]);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A low surrogate must come exactly when the unit before was a high one. D83D DE00 passes;
        // D83D 0041 fails at the second unit.
        if (low != high_pending)
            return std::nullopt; // a low surrogate alone, or a high one not followed by a low one
        high_pending = high;
        text.append(QChar(unit));
    }
    if (high_pending)
        return std::nullopt;
    return text;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state; // drops a byte-order mark
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    // With a converter state, a sequence cut off at the end of the bytes is counted in
    // remainingChars, not as invalid, so both counts must be zero.
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return std::nullopt;
    return text;
}

QString clean(const QString& text) {
    QString cleaned = text.trimmed();
    cleaned.replace(QLatin1Char('-'), QLatin1Char('.'));
    // For example " v3-0-10" is now "v3.0.10" and leaves as "3.0.10". Text made only of "v" ends
    // with first equal to last and gives an empty string.
    int first = 0;
    int last = cleaned.size();
    while (first < last && cleaned.at(first) == QLatin1Char('v'))
        ++first;
    while (last > first && cleaned.at(last - 1) == QLatin1Char('v'))
        --last;
    return cleaned.mid(first, last - first);
}

std::optional<Version> parse(const QByteArray& body) {
    if (const auto utf16 = decodeUtf16(body)) {
        if (auto version = Version::parse(clean(*utf16)))
            return version;
    }
    if (const auto utf8 = decodeUtf8(body))
        return Version::parse(clean(*utf8));
    return std::nullopt;
}

UpdateOutcome compare(const std::optional<Version>& published, const Version& current) {
    if (!published)
        return {UpdateOutcome::Kind::Error, {}, QStringLiteral("the version file holds no valid version")};
    const QString text = published->normalized();
    // A newer version whose text is, say, "3.1b1" falls through to UpToDate, as equal and older
    // ones do.
    if (*published > current && !text.contains(QLatin1Char('b')))
        return {UpdateOutcome::Kind::Available, text, {}};
    return {UpdateOutcome::Kind::UpToDate, text, {}};
}

} // namespace VersionFile

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent) {
    // Lets the outcome travel through queued signal connections.
    qRegisterMetaType<UpdateOutcome>();
    deadline = new QTimer(this);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    connect(deadline, &QTimer::timeout, this,
            [this] { abortWith(QStringLiteral("no answer within %1 ms").arg(time_limit.count())); });
}

UpdateCheck::~UpdateCheck() {
    // Whoever listens may be half destroyed already: a check cut short by destruction reports
    // nothing.
    if (reply) {
        // Disconnected first, because abort delivers finished at once and would run replyFinished
        // during destruction.
        reply->disconnect(this);
        reply->abort();
    }
}

bool UpdateCheck::start(const QUrl& url, const Version& current) {
    if (reply)
        return false;
    if (!network)
        network = new QNetworkAccessManager(this);
    current_version = current;
    abort_reason.clear();

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Zelvan-Quarvel/%1").arg(Version::program().normalized()));
    reply = network->get(request);
    // Stops the download as soon as it is plainly not a version file, by the announced length or
    // by the bytes that have come.
    auto checkSize = [this] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Nothing is read before the reply finishes, so bytesAvailable counts all of the body
        // received so far. Exactly 4096 bytes pass; 4097 abort.
        if (reply->bytesAvailable() > MAX_BODY_BYTES ||
            (length.isValid() && length.toLongLong() > MAX_BODY_BYTES))
            abortWith(QStringLiteral("the answer is larger than %1 bytes").arg(MAX_BODY_BYTES));
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, checkSize);
    connect(reply, &QNetworkReply::readyRead, this, checkSize);
    connect(reply, &QNetworkReply::finished, this, &UpdateCheck::replyFinished);
    deadline->start(time_limit);
    return true;
}

void UpdateCheck::abortWith(const QString& reason) {
    // The first reason stands; a later cause cannot replace it.
    if (!reply || !abort_reason.isEmpty())
        return;
    // Must be set before the abort, since replyFinished runs inside that call and reads it.
    abort_reason = reason;
    reply->abort(); // delivers finished
}

void UpdateCheck::replyFinished() {
    deadline->stop();
    QNetworkReply* done = reply;
    // Cleared before the signal goes out, so a listener may start the next check from its slot.
    // The old reply is still emitting, hence deleteLater below.
    reply = nullptr;
    done->disconnect(this);
    done->deleteLater();

    UpdateOutcome outcome;
    const QVariant status = done->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Looked at first, because an abort also sets an error on the reply, whose text would hide the
    // real cause.
    if (!abort_reason.isEmpty()) {
        outcome.reason = abort_reason;
    } else if (done->error() != QNetworkReply::NoError) {
        outcome.reason = done->errorString();
    } else if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        outcome.reason = QStringLiteral("HTTP status %1").arg(status.toInt());
    } else {
        const QByteArray body = done->readAll();
        if (body.size() > MAX_BODY_BYTES)
            outcome.reason = QStringLiteral("the answer is larger than %1 bytes").arg(MAX_BODY_BYTES);
        else
            outcome = VersionFile::compare(VersionFile::parse(body), current_version);
    }
    emit finished(outcome);
}
