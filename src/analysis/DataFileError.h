#pragma once

#include <QString>

#include "common/Errors.h"

// A file that cannot be read as a data file of this program: it cannot be opened, or a line of it
// is not what this program writes. The message names the file and, where there is one, the line.
class DataFileError : public ConversionError {
public:
    // line 0: the file as a whole (it cannot be opened).
    DataFileError(const QString& file, int line, const QString& reason);

    const char* typeName() const override { return "DataFileError"; }
    const QString& file() const { return file_; }
    int line() const { return line_; }
    const QString& reason() const { return reason_; }
    // "line 3: ..." (or the reason alone for line 0): the message without the file.
    QString where() const;

private:
    QString file_;
    int line_;
    QString reason_;
};
