#include "StatusToken.h"

#include <array>

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

namespace StatusToken {

QString generate() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), int(sizeof(words)));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool matches(const std::string& presented, const std::string& expected) {
    if (expected.empty())
        return false;
    // Every byte of the expected token is looked at whatever the presented one holds; a length
    // difference counts as a difference without ending the loop early.
    unsigned difference = presented.size() == expected.size() ? 0U : 1U;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char given = i < presented.size() ? static_cast<unsigned char>(presented[i]) : 0U;
        difference |= given ^ static_cast<unsigned char>(expected[i]);
    }
    return difference == 0U;
}

QString readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StatusTokenError(QStringLiteral("The status token file %1 cannot be read: %2. Give a file "
                                              "that holds the access token on its first line.")
                                   .arg(path, file.errorString()));
    // A token is short; a longer first line is not one.
    const QString token = QString::fromUtf8(file.readLine(4096)).trimmed();
    if (token.isEmpty())
        throw StatusTokenError(QStringLiteral("The status token file %1 holds no token. Write the access "
                                              "token on its first line.")
                                   .arg(path));
    return token;
}

} // namespace StatusToken
