/*
 * Asks the user about save folders and settings profiles and turns the answers into values for the
 * caller. A profile name has to pass the cancel, empty, path and overwrite steps in that order;
 * nothing is stored here, the caller writes the profile under the returned name. Deletion asks
 * first, then leaves the work and its exceptions to removeConfigFile.
 */
#include "util/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

#include "util/FileFunctions.h"
#include "util/FilePathCheck.h"

namespace FileFunctions {

QString directoryFromDialog(QWidget* parent, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Select Directory"), startFolder);
}

QString profileNamePrompt() {
    QStringList characters;
    for (const QChar c : FilePathCheck::forbiddenCharacters())
        characters << QString(c);
    return QStringLiteral("Settings profile name (cannot contain %1):")
        .arg(characters.join(QLatin1Char(' ')));
}

ProfileNameChoice getProfileName(QWidget* parent, const QString& profilePath) {
    bool accepted = false;
    const QString name = QInputDialog::getText(parent, QStringLiteral("Set Profile Name"),
                                               profileNamePrompt(), QLineEdit::Normal, QString(), &accepted);
    // Cancelling gives neither name nor message, so it stays silent, unlike a refused name.
    if (!accepted)
        return {};
    if (name.isEmpty())
        return {std::nullopt, QStringLiteral("No profile name given.")};
    // The check includes the folder, so a profile folder that does not exist yet is refused as
    // well.
    const auto [valid, message] = FilePathCheck::validSaveCheck(profileFolder(profilePath), name);
    if (!valid)
        return {std::nullopt, message};
    if (QFileInfo(profileFile(profilePath, name)).isFile()) {
        // No is the default button, so pressing Enter by reflex keeps the existing profile.
        const auto answer = QMessageBox::question(
            parent, QStringLiteral("Overwrite Profile?"),
            QStringLiteral("Settings profile with this name already exist, do you want to overwrite the "
                           "existing profile?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return {};
    }
    return {name, QString()};
}

bool deleteConfigFile(QWidget* parent, const QString& profilePath, const QString& name) {
    const auto answer = QMessageBox::question(
        parent, QStringLiteral("Delete Profile?"),
        QStringLiteral("Are you sure you want to delete the settings profile: %1").arg(name),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    removeConfigFile(profilePath, name);
    return true;
}

} // namespace FileFunctions
