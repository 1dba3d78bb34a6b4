// The number text form must be exactly Python's repr(): instruments and files written by earlier
// tools use it. Compared on a million seeded doubles against python3 when it is present.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include "common/TextForm.h"

namespace {

// Tries two fixed locations before the search path. The result is empty when python3 is in none of
// them, and the test then skips.
QString findPython() {
    for (const QString& candidate :
         {QStringLiteral("/usr/bin/python3"), QStringLiteral("/usr/local/bin/python3")})
        if (QFile::exists(candidate))
            return candidate;
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Half raw bit patterns (every exponent, subnormals, both signs), half values that look like
// decimals as people and instruments write them (few digits, exponents around the layout switch).
std::vector<double> seededDoubles(std::size_t count) {
    // The fixed seed makes repeated runs with the same standard library use the same doubles, so a
    // mismatch can be reproduced.
    std::mt19937_64 random(20261215);
    std::vector<double> values;
    values.reserve(count);
    std::uniform_int_distribution<int> digits(1, 17);
    std::uniform_int_distribution<int> exponent(-25, 25);
    while (values.size() < count) {
        if (values.size() % 2 == 0) {
            // An infinite or NaN pattern is dropped. The size then stays even, so the next turn
            // draws another pattern and the two halves stay equal.
            const double v = std::bit_cast<double>(random());
            if (std::isfinite(v))
                values.push_back(v);
        } else {
            const int n = digits(random);
            // Starts with up to 17 digits and cuts off 17 - n of them: with n = 3, 14 divisions
            // turn 12345678901234567 into 123.
            std::uint64_t mantissa = random() % 100000000000000000ULL;
            for (int i = n; i < 17; ++i)
                mantissa /= 10;
            // Rounding in this product does no harm, because both sides are given the bits of the
            // result and not the decimal.
            double v = static_cast<double>(mantissa) * std::pow(10.0, exponent(random));
            if (random() & 1)
                v = -v;
            values.push_back(v);
        }
    }
    // Both zeros, the neighbourhood of the layout switches and the limits of the double range.
    // These 11 values come on top of count, so the caller gets 1,000,011.
    for (double special : {0.0, -0.0, 1e-05, 0.0001, 1e15, 1e16, 9999999999999998.0, 5e-324,
                           1.7976931348623157e308, 2.2250738585072014e-308, 0.1 + 0.2})
        values.push_back(special);
    return values;
}

TEST(TextFormRepr, MatchesPythonOnAMillionDoubles) {
    const QString python = findPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 not available";

    const std::vector<double> values = seededDoubles(1'000'000);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = dir.filePath("bits.txt");
    {
        // The inner scope closes the file, and so writes out its buffer, before Python reads it.
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text;
        // Up to 16 hexadecimal digits and a line end for each value.
        text.reserve(static_cast<int>(values.size() * 17));
        for (double v : values) {
            // The bits are passed on, not a decimal text, so no parsing can change the value: 1.0
            // goes out as 3ff0000000000000.
            text += QByteArray::number(static_cast<qulonglong>(std::bit_cast<std::uint64_t>(v)), 16);
            text += '\n';
        }
        file.write(text);
    }
    const QString output = dir.filePath("repr.txt");
    // Byte order is named in both the packing and the unpacking, so the result does not depend on
    // the machine's own.
    const QString script = QStringLiteral(
        "import struct,sys\n"
        "src,dst=sys.argv[1],sys.argv[2]\n"
        "with open(src) as f, open(dst,'w') as g:\n"
        "    for line in f:\n"
        "        g.write(repr(struct.unpack('<d',int(line,16).to_bytes(8,'little'))[0])+'\\n')\n");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script, input, output});
    // Allows five minutes in place of QProcess's default of 30 s.
    ASSERT_TRUE(process.waitForFinished(300000)) << process.errorString().toStdString();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The final line end leaves an empty piece after the split, which is why the size check below
    // is not for equality.
    const QList<QByteArray> expected = file.readAll().split('\n');
    ASSERT_GE(expected.size(), static_cast<int>(values.size()));
    int mismatches = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string mine = TextForm::formatDouble(values[i]);
        // The count rises on every mismatch, but only the first ten are printed.
        if (mine != expected[static_cast<int>(i)].toStdString() && ++mismatches <= 10)
            ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint64_t>(values[i]) << ": ours "
                          << mine << ", python " << expected[static_cast<int>(i)].toStdString();
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
