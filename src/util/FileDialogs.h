#pragma once

#include <optional>

#include <QString>

class QWidget;

// The modal dialogs of the file utilities. They run on the GUI thread, in the presenters' slots.
namespace FileFunctions {

// Qt's existing-directory dialog titled "Select Directory", opened at startFolder. The chosen
// folder, or an empty text when the user cancels.
QString directoryFromDialog(QWidget* parent, const QString& startFolder);

// The outcome of the profile name dialog: a name to store the profile under, or none; and a message
// for the user (empty when there is nothing to say).
struct ProfileNameChoice {
    std::optional<QString> name;
    QString message;
};

// Asks for a profile name ("Set Profile Name"); checks it against the tab's profile folder and asks
// before an existing profile is overwritten.
ProfileNameChoice getProfileName(QWidget* parent, const QString& profilePath);

// Asks "Delete Profile?"; on Yes deletes "<name>.ini". Returns whether a file was deleted. Throws
// FileNotFoundError when the profile does not exist, PermissionError when the system refuses,
// IOError on other failures.
bool deleteConfigFile(QWidget* parent, const QString& profilePath, const QString& name);

// The prompt of the name dialog, naming the nine characters a profile name cannot hold.
QString profileNamePrompt();

} // namespace FileFunctions
