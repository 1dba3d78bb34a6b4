/*
 * Shows the licence in a read-only window, taking the text from a file in the working directory
 * when that is usable and from the built-in resource otherwise. The constructor calls
 * readLicenseText while it fills the text box, so a later change to the file shows in a newly
 * built window. Each reason to turn the file down is put into words and logged before the built-in
 * text is read.
 */
#include "views/LicenseDialog.h"

#include <optional>

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

#include "common/Logger.h"
#include "util/Defaults.h"
#include "util/ZelvanRC.h"

namespace {

const Logger logger(QStringLiteral("views.LicenseDialog"));

// The whole file as text, in the system's default encoding unless a codec is named; nothing when
// it cannot be read.
std::optional<QString> readText(const QString& path, const char* codec = nullptr) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream stream(&file);
    if (codec)
        stream.setCodec(codec);
    QString text = stream.readAll();
    // A read that fails half way still leaves text behind; testing both the stream and the file
    // afterwards keeps a cut-off licence from being shown.
    if (stream.status() != QTextStream::Ok || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return text;
}

} // namespace

QString LicenseDialog::readLicenseText() {
    // A plain file only: a pipe or device of that name could block the window forever.
    const QFileInfo info(LICENSE_FILE);
    QString why;
    // Existence, kind and size are tested before the file is opened. A file of exactly
    // MAX_LICENSE_BYTES is still accepted.
    if (!info.exists()) {
        why = QStringLiteral("there is no %1 in %2").arg(LICENSE_FILE, info.absolutePath());
    } else if (!info.isFile()) {
        why = QStringLiteral("%1 is not a plain file").arg(info.absoluteFilePath());
    } else if (info.size() > MAX_LICENSE_BYTES) {
        why =
            QStringLiteral("%1 is larger than %2 bytes").arg(info.absoluteFilePath()).arg(MAX_LICENSE_BYTES);
    } else if (const auto text = readText(LICENSE_FILE); !text) {
        why = QStringLiteral("%1 cannot be read").arg(info.absoluteFilePath());
    } else if (text->trimmed().isEmpty()) {
        why = QStringLiteral("%1 is empty").arg(info.absoluteFilePath());
    } else {
        return *text;
    }
    logger.info(QStringLiteral("Showing the compiled-in licence: %1").arg(why));
    // A ":/" path can be opened once its resources are registered, so this comes before the read.
    ZelvanRC::registerResources();
    // The codec is named so that the text does not depend on the system's encoding.
    return readText(COMPILED_LICENSE, "UTF-8").value_or(QString());
}

LicenseDialog::LicenseDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("license_dialog"));
    setWindowTitle(Defaults::SOFTWARE_NAME + QStringLiteral(" License"));
    setWindowIcon(ZelvanRC::windowIcon());

    license_text = new QPlainTextEdit(this);
    license_text->setObjectName(QStringLiteral("license_text"));
    license_text->setReadOnly(true);
    license_text->setPlainText(readLicenseText());

    close_button = new QPushButton(QStringLiteral("Close"), this);
    close_button->setObjectName(QStringLiteral("close_button"));
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(license_text);
    layout->addWidget(close_button, 0, Qt::AlignRight);
    resize(INITIAL_WIDTH, INITIAL_HEIGHT);
}
