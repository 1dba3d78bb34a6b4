/*
 * Sets up the program's buttons, input fields, combo boxes, spin box and message log. The
 * constructors carry almost all the behaviour, giving each widget its icon, choices, limits or
 * default, so callers get a usable widget without further calls. Pictures come from
 * ZelvanRC::icon(). The log is the one widget with a path of its own: addText() has entry() build
 * a timestamped rich-text line, which takes its colour from colourCode(), and then appends it.
 */
#include "util/ZelvanWidgets.h"

#include <QDesktopServices>
#include <QIcon>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTime>

#include "util/ZelvanRC.h"

// The coloured and icon buttons all construct through here, so the hand cursor set once applies to
// each of them.
RegularButton::RegularButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCursor(Qt::PointingHandCursor);
}

BlueButton::BlueButton(const QString& text, QWidget* parent) : RegularButton(text, parent) {}

GreenButton::GreenButton(const QString& text, QWidget* parent) : RegularButton(text, parent) {}

RedButton::RedButton(const QString& text, QWidget* parent) : RegularButton(text, parent) {}

RefreshButton::RefreshButton(QWidget* parent) : BlueButton(QString(), parent) {
    setIcon(ZelvanRC::icon(QStringLiteral(":/refresh-icon")));
    setIconSize(QSize(15, 15));
}

DeleteButton::DeleteButton(QWidget* parent) : RedButton(QString(), parent) {
    setIcon(ZelvanRC::icon(QStringLiteral(":/delete-icon")));
    setIconSize(QSize(15, 15));
    setToolTip(QStringLiteral("Delete the currently selected option"));
}

const QString& SaveLineEdit::forbiddenCharacters() {
    static const QString characters = QStringLiteral("\\/:*?\"<>|");
    return characters;
}

// Escaping matters because the list starts with a backslash: put in raw, it would merely escape
// the slash after it, and backslashes would be accepted. With the class as built, "run_1" passes
// and "run:1" is refused at the colon. The validator is a child of the field and is deleted with
// it.
SaveLineEdit::SaveLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    // A character class of the forbidden characters, each escaped; the empty text is accepted.
    const QRegularExpression allowed(
        QStringLiteral("^[^%1]*$").arg(QRegularExpression::escape(forbiddenCharacters())));
    setValidator(new QRegularExpressionValidator(allowed, this));

    QStringList shown;
    for (const QChar c : forbiddenCharacters())
        shown << QString(c);
    setToolTip(QStringLiteral("Cannot contain any of the following:\n") + shown.join(' '));
}

DirectoryLineEdit::DirectoryLineEdit(const QString& text, QWidget* parent)
    : QLineEdit(text, parent),
      open(new QAction(ZelvanRC::icon(QStringLiteral(":/directory-icon")), QString(), this)) {
    addAction(open, QLineEdit::TrailingPosition);
}

MessageText::MessageText(QWidget* parent) : QTextBrowser(parent) {
    setReadOnly(true);
    // The limit counts paragraphs and drops the oldest ones, so a message whose markup opens
    // several paragraphs uses up several of them.
    document()->setMaximumBlockCount(MAX_LINES);
    // Links are handed to the system's browser here rather than followed by the browser widget,
    // which would replace the log with the link target.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this,
            [](const QUrl& url) { QDesktopServices::openUrl(url); });
}

// Gives the six hex digits without "#", which entry() adds. The comparison is case-sensitive, so
// "Red" falls through to black, as does the empty default of addText().
QString MessageText::colourCode(const QString& colour) {
    if (colour == QLatin1String("r") || colour == QLatin1String("red"))
        return QStringLiteral("AC1B2C");
    if (colour == QLatin1String("g") || colour == QLatin1String("green"))
        return QStringLiteral("009639");
    if (colour == QLatin1String("b") || colour == QLatin1String("blue"))
        return QStringLiteral("39499C");
    return QStringLiteral("000000");
}

// For example, "Done" with "g" at 09:05 gives "09:05: <span style='color:#009639'>Done</span>";
// the time stays outside the coloured span.
QString MessageText::entry(const QString& text, const QString& colour, const QTime& time) {
    // The text goes in unescaped on purpose: messages may carry markup such as links.
    return time.toString(QStringLiteral("HH:mm")) + QStringLiteral(": ") +
           QStringLiteral("<span style='color:#%1'>%2</span>").arg(colourCode(colour), text);
}

void MessageText::addText(const QString& text, const QString& colour) {
    QScrollBar* bar = verticalScrollBar();
    // Must be read before append(), which can raise the maximum. A reader who has scrolled up, say
    // to 300 of 400, is left there; only a view already at the end follows the new entry.
    const bool atBottom = bar->value() >= bar->maximum();
    append(entry(text, colour, QTime::currentTime()));
    if (atBottom)
        bar->setValue(bar->maximum());
}

RangeComboBox::RangeComboBox(QWidget* parent) : QComboBox(parent) {
    // U+03BC, Greek small letter mu, as the instrument's range names use it.
    const QString mu = QString(QChar(0x03BC));
    addItems({QStringLiteral("Autorange"), QStringLiteral("200 mA"), QStringLiteral("20 mA"),
              QStringLiteral("2000 ") + mu + 'A', QStringLiteral("200 ") + mu + 'A',
              QStringLiteral("20 ") + mu + 'A'});
    setCurrentIndex(0);
}

OSRComboBox::OSRComboBox(QWidget* parent) : QComboBox(parent) {
    addItems({QStringLiteral("128"), QStringLiteral("256"), QStringLiteral("512"), QStringLiteral("1024"),
              QStringLiteral("2048"), QStringLiteral("4096"), QStringLiteral("8192"), QStringLiteral("16384"),
              QStringLiteral("32768")});
    // Index 5 is "4096", as the list doubles from 128 (128 x 2^5).
    setCurrentIndex(5);
}

VoltSpinBox::VoltSpinBox(double value, QWidget* parent) : QDoubleSpinBox(parent) {
    setRange(-10.5, 10.5);
    setDecimals(2);
    setSingleStep(0.01);
    // Comes after setRange(), because a new spin box starts at a minimum of 0 and would turn -3
    // into 0. A value outside the limits is clamped, so 12 becomes 10.5.
    setValue(value);
}
