/*
 * Builds the About window entirely in its constructor: a scalable logo on the left, with the
 * title, three wrapped texts and a row of buttons on the right. The names come from Defaults and
 * the version from QUARVEL_VERSION_TEXT, so the texts follow those definitions. The child widgets
 * are kept in public members and carry object names, by which style sheets and findChild() can
 * reach them.
 */
#include "views/AboutDialog.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QSvgWidget>

#include "QuarvelVersion.h"
#include "util/Defaults.h"
#include "util/ZelvanRC.h"

namespace {

// Word wrap makes the label's height depend on its width, which is why the text column is given a
// minimum width below.
QLabel* wrappedLabel(const QString& text, const char* object_name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setWordWrap(true);
    return label;
}

// The logo scales with the window and keeps its aspect ratio; it asks for the logo column's width
// rather than the drawing's own 834 px, so the window opens at a reasonable size.
class Logo : public QSvgWidget {
public:
    // Without the aspect ratio mode the renderer would stretch the drawing to fill the widget's
    // whole area.
    Logo(const QString& file, QWidget* parent) : QSvgWidget(file, parent) {
        renderer()->setAspectRatioMode(Qt::KeepAspectRatio);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // The height bound of 10000 is there only to be out of the way, so that the width decides: a
    // drawing of 834 x 417 would ask for 300 x 150.
    QSize sizeHint() const override {
        return renderer()->defaultSize().scaled(AboutDialog::LOGO_COLUMN_MINIMUM_WIDTH, 10000,
                                                Qt::KeepAspectRatio);
    }
};

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("about_dialog"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(ZelvanRC::windowIcon());

    logo = new Logo(QStringLiteral(":/zelvan-logo-blue-svg"), this);
    logo->setObjectName(QStringLiteral("logo"));

    // QStringLiteral needs the version macro to expand to a string literal; a number or a variable
    // would not compile.
    title_label = new QLabel(
        Defaults::APPLICATION_NAME + QStringLiteral(" v") + QStringLiteral(QUARVEL_VERSION_TEXT), this);
    title_label->setObjectName(QStringLiteral("title_label"));
    QFont title_font = title_label->font();
    // The weight is set on a copy of the label's font, which has to be handed back with setFont()
    // to take effect. The style sheet then names only the size.
    title_font.setWeight(QFont::DemiBold);
    title_label->setFont(title_font);
    title_label->setStyleSheet(QStringLiteral("font-size: 18pt;"));

    // %1 occurs twice and both places receive the organisation name; %2 is the application name.
    description_label = wrappedLabel(
        QStringLiteral("%1 %2 performs current-voltage-luminance (IVL) and lifetime measurements of LEDs and "
                       "OLEDs using the %1 Kandrel measurement system.")
            .arg(Defaults::ORGANISATION_NAME, Defaults::APPLICATION_NAME),
        "description_label", this);
    attribution_label = wrappedLabel(
        QStringLiteral(
            "Built with Qt 5 (LGPL-3.0), QCustomPlot (GPL-3.0), Boost.Stacktrace (Boost Software "
            "License 1.0) and inih (BSD-3-Clause), with icons from Phosphor Icons (MIT) and Material "
            "Design Icons (Apache-2.0 and the Pictogrammers Free License). See the software license "
            "for copyright information."),
        "attribution_label", this);
    copyright_label = wrappedLabel(
        QStringLiteral(
            "Copyright \u00A9 2019-2026 %1. %2 is free software under the GNU General Public License, "
            "version 3 or later.")
            .arg(Defaults::ORGANISATION_NAME, Defaults::APPLICATION_NAME),
        "copyright_label", this);

    license_button = new QPushButton(QStringLiteral("License"), this);
    license_button->setObjectName(QStringLiteral("license_button"));
    close_button = new QPushButton(QStringLiteral("Close"), this);
    close_button->setObjectName(QStringLiteral("close_button"));
    // Closing only hides the window unless its owner sets WA_DeleteOnClose, so the same object can
    // be shown again.
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(license_button);
    buttons->addWidget(close_button);

    auto* layout = new QGridLayout(this);
    // The logo spans the four text rows; the buttons sit in a fifth row, under the text column
    // only.
    layout->addWidget(logo, 0, 0, 4, 1);
    layout->addWidget(title_label, 0, 1);
    layout->addWidget(description_label, 1, 1);
    layout->addWidget(attribution_label, 2, 1);
    layout->addWidget(copyright_label, 3, 1);
    layout->addLayout(buttons, 4, 1, Qt::AlignRight);
    // Only the text column has a stretch factor, so it takes the extra width when the window is
    // widened. The minimums of 300 and 400 px keep the window at least 700 px wide, plus margins
    // and spacing.
    layout->setColumnStretch(1, 1);
    layout->setColumnMinimumWidth(0, LOGO_COLUMN_MINIMUM_WIDTH);
    layout->setColumnMinimumWidth(1, TEXT_COLUMN_MINIMUM_WIDTH);
}
