/*
 * Splits a data file's name into device, pixel and copy number, and joins those parts again as a
 * label. parse() reports no failure: a name of another form becomes the device text as a whole,
 * without a pixel.
 */
#include "DataFile.h"

#include <QFileInfo>
#include <QRegularExpression>

QString DataFileName::label() const {
    QString text = device;
    if (pixel) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QStringLiteral("Pixel %1").arg(*pixel);
    }
    if (number)
        text += QStringLiteral(" (%1)").arg(*number);
    return text;
}

DataFileName DataFileName::parse(const QString& path, DataKind kind) {
    const QString file = QFileInfo(path).fileName();
    // The device label is taken greedily: a label may itself hold " Pixel 3". The extension is
    // matched without regard to case, as Windows treats it.
    static const QRegularExpression ivl(QStringLiteral(R"(^(.*) Pixel (\d+)(?: \((\d+)\))?\.csv$)"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lifetime(
        QStringLiteral(R"(^(.*) Pixel (\d+) Lifetime(?: \((\d+)\))?\.csv$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // "A Pixel 3 Pixel 4 (2).csv" gives device "A Pixel 3", pixel 4 and number 2.
    const QRegularExpressionMatch match = (kind == DataKind::Ivl ? ivl : lifetime).match(file);
    DataFileName name;
    bool pixelOk = false;
    const int pixel = match.hasMatch() ? match.captured(2).toInt(&pixelOk) : 0;
    // The pattern sets no limit on the digits, so a pixel number too large for int ends here too
    // and the name is kept whole.
    if (!match.hasMatch() || !pixelOk) {
        name.device = file.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? file.chopped(4) : file;
        return name;
    }
    name.device = match.captured(1);
    name.pixel = pixel;
    if (match.capturedLength(3) > 0) {
        bool numberOk = false;
        const int number = match.captured(3).toInt(&numberOk);
        // A copy number too large for int is left unset, while device and pixel stay.
        if (numberOk)
            name.number = number;
    }
    return name;
}

// The first column's length stands for the record, which holds because the reader makes its
// columns equally long.
int DataFile::rows() const {
    return record.empty() ? 0 : static_cast<int>(record.begin()->second.size());
}
