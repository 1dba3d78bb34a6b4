#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The licence window: the software licence in a read-only text box, and "Close". A plain
// top-level window, not modal.
class LicenseDialog : public QWidget {
    Q_OBJECT

public:
    explicit LicenseDialog(QWidget* parent = nullptr);

    static inline constexpr int INITIAL_WIDTH = 550;
    static inline constexpr int INITIAL_HEIGHT = 600;
    // Read from the working directory when the window is built.
    static inline const QString LICENSE_FILE = QStringLiteral("LICENSE.txt");
    // The same licence, compiled in: shown when LICENSE.txt cannot be read there (the usual case
    // for an installed program started from a desktop menu), so the window is never empty.
    static inline const QString COMPILED_LICENSE = QStringLiteral(":/zelvan-license");
    // A licence is some tens of kilobytes; a file far larger is something else of that name.
    static inline constexpr qint64 MAX_LICENSE_BYTES = 1024 * 1024;

    // The text of LICENSE.txt in the working directory, in the system's default encoding; the
    // compiled-in licence when that file is missing, empty, unreadable or not a plain file.
    static QString readLicenseText();

    QPlainTextEdit* license_text = nullptr;
    QPushButton* close_button = nullptr;
};
