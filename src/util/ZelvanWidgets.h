#pragma once

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>

// The application's widget kit. The look comes from the application style sheet, which selects
// these widgets by class name; every class therefore carries Q_OBJECT so that its own name (and
// its bases' names) is known to the meta-object system.

class RegularButton : public QPushButton {
    Q_OBJECT
public:
    explicit RegularButton(const QString& text = QString(), QWidget* parent = nullptr);
};

class BlueButton : public RegularButton {
    Q_OBJECT
public:
    explicit BlueButton(const QString& text = QString(), QWidget* parent = nullptr);
};

class GreenButton : public RegularButton {
    Q_OBJECT
public:
    explicit GreenButton(const QString& text = QString(), QWidget* parent = nullptr);
};

class RedButton : public RegularButton {
    Q_OBJECT
public:
    explicit RedButton(const QString& text = QString(), QWidget* parent = nullptr);
};

// Square icon buttons; the style sheet fixes them at 25 x 25 px.
class RefreshButton : public BlueButton {
    Q_OBJECT
public:
    explicit RefreshButton(QWidget* parent = nullptr);
};

class DeleteButton : public RedButton {
    Q_OBJECT
public:
    explicit DeleteButton(QWidget* parent = nullptr);
};

// For texts that become parts of file names: refuses typed or pasted text holding a character
// that no file system of the target platforms accepts. Text set by the program is not checked.
class SaveLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SaveLineEdit(const QString& text = QString(), QWidget* parent = nullptr);

    static const QString& forbiddenCharacters(); // the nine characters, in tooltip order
};

// A folder field with a trailing folder action; users connect open->triggered.
class DirectoryLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DirectoryLineEdit(const QString& text = QString(), QWidget* parent = nullptr);

    QAction* open;
};

// The message log. Entries are rich text; links open in the system's web browser. It shows the last
// MAX_LINES entries: a run of weeks prints a line per cycle, and a log that kept them all would
// grow without bound and slow every append. The tab views write every entry to the log file too.
class MessageText : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr int MAX_LINES = 5000;

    explicit MessageText(QWidget* parent = nullptr);

    // Appends "HH:MM: <span style='color:#hex'>text</span>" as a new paragraph. colour: "r"/"red",
    // "g"/"green", "b"/"blue"; anything else is black.
    void addText(const QString& text, const QString& colour = QString());

    static QString colourCode(const QString& colour);
    static QString entry(const QString& text, const QString& colour, const QTime& time);
};

class RangeComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit RangeComboBox(QWidget* parent = nullptr);
};

class OSRComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit OSRComboBox(QWidget* parent = nullptr);
};

class VoltSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit VoltSpinBox(double value = 0.0, QWidget* parent = nullptr);
};
