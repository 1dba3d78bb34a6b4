/*
 * Edits a StatusSettings value through widgets and hands the result back without saving anything
 * itself. setSettings keeps the whole struct as a baseline and fills the fields; settings() copies
 * that baseline and overlays what the fields hold, so anything the user cannot edit here, such as
 * the token, comes back as it went in. An empty webhook field is ambiguous, so a flag set by the
 * Forget button tells "remove it" from "leave it alone". Pressing OK only emits apply_signal, and
 * the dialog stays open until its user closes it or Cancel rejects it.
 */
#include "views/RemoteStatusDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Labels double as the fields' accessible names.
QLabel* label(const QString& text, QWidget* buddy) {
    // Created without a parent; the form layout it is added to hands it to the dialog once that
    // layout is attached.
    auto* l = new QLabel(text);
    // The buddy receives the focus when the letter marked with & is pressed together with Alt.
    l->setBuddy(buddy);
    // Only the mnemonic marker goes: "&Port:" is announced as "Port:". The copy is needed because
    // remove() changes the string it is called on.
    buddy->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    return l;
}
} // namespace

// The widgets are created without parents and belong to the dialog only once the layouts at the
// end of the constructor are attached to it. The pointers are const, so they must be set in this
// initialiser list.
RemoteStatusDialog::RemoteStatusDialog(QWidget* parent)
    : QDialog(parent), serve_box(new QCheckBox(QStringLiteral("&Serve the status page"))),
      address_edit(new QLineEdit), port_box(new QSpinBox), token_edit(new QLineEdit),
      show_button(new QPushButton(QStringLiteral("&Show"))),
      copy_button(new QPushButton(QStringLiteral("&Copy Token"))), page_label(new QLabel),
      desktop_box(new QCheckBox(QStringLiteral("&Desktop notifications"))), webhook_edit(new QLineEdit),
      forget_button(new QPushButton(QStringLiteral("&Forget"))), problem_label(new QLabel),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)) {
    setObjectName(QStringLiteral("remote_status_dialog"));
    setWindowTitle(QStringLiteral("Remote Status"));
    serve_box->setObjectName(QStringLiteral("serve_box"));
    address_edit->setObjectName(QStringLiteral("address_edit"));
    port_box->setObjectName(QStringLiteral("port_box"));
    token_edit->setObjectName(QStringLiteral("token_edit"));
    desktop_box->setObjectName(QStringLiteral("desktop_box"));
    webhook_edit->setObjectName(QStringLiteral("webhook_edit"));
    problem_label->setObjectName(QStringLiteral("problem_label"));
    serve_box->setAccessibleName(QStringLiteral("Serve the status page"));
    desktop_box->setAccessibleName(QStringLiteral("Desktop notifications"));
    show_button->setObjectName(QStringLiteral("show_button"));
    show_button->setAccessibleName(QStringLiteral("Show"));
    show_button->setToolTip(QStringLiteral("Shows the token while the button is held down"));
    copy_button->setAccessibleName(QStringLiteral("Copy Token"));
    forget_button->setAccessibleName(QStringLiteral("Forget"));

    // The spin box clamps to this range, so a stored port of 0 would be shown, and returned by
    // settings(), as 1.
    port_box->setRange(1, 65535);
    // The token is displayed and copied here but not edited, and settings() does not read this
    // field back.
    token_edit->setReadOnly(true);
    // Shown only while asked for: the dialog may be open where others can see the screen.
    token_edit->setEchoMode(QLineEdit::Password);
    // The address typed is shown while typing only: it holds the hook's secret.
    webhook_edit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    address_edit->setPlaceholderText(QStringLiteral("127.0.0.1"));
    webhook_edit->setPlaceholderText(QStringLiteral("https://… (none)"));
    page_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problem_label->setWordWrap(true);
    problem_label->setStyleSheet(QStringLiteral("color: #b3261e;"));
    problem_label->hide();

    auto* server = new QFormLayout;
    server->addRow(serve_box);
    server->addRow(label(QStringLiteral("&Address:"), address_edit), address_edit);
    server->addRow(label(QStringLiteral("&Port:"), port_box), port_box);
    auto* tokenRow = new QHBoxLayout;
    tokenRow->addWidget(token_edit, 1);
    tokenRow->addWidget(show_button);
    tokenRow->addWidget(copy_button);
    // A row whose field is a layout gets no buddy from the form layout itself, so label() names
    // the line edit explicitly.
    server->addRow(label(QStringLiteral("Access &token:"), token_edit), tokenRow);
    auto* note = new QLabel(QStringLiteral("Any address but 127.0.0.1 needs the token: add ?token=TOKEN to "
                                           "the page's address, or send \"Authorization: Bearer TOKEN\"."));
    note->setWordWrap(true);
    server->addRow(note);
    server->addRow(new QLabel(QStringLiteral("Status page:")), page_label);

    auto* notices = new QFormLayout;
    notices->addRow(desktop_box);
    auto* hookRow = new QHBoxLayout;
    hookRow->addWidget(webhook_edit, 1);
    hookRow->addWidget(forget_button);
    notices->addRow(label(QStringLiteral("&Webhook address:"), webhook_edit), hookRow);
    auto* hookNote =
        new QLabel(QStringLiteral("A test that finishes, fails, is stopped or switches out a "
                                  "pixel is announced there by a POST of a small JSON document."));
    hookNote->setWordWrap(true);
    notices->addRow(hookNote);

    // Passing the dialog installs this as its top-level layout; adding the two forms to it then
    // makes the dialog the parent of their widgets.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(server);
    layout->addSpacing(8);
    layout->addLayout(notices);
    layout->addWidget(problem_label);
    layout->addWidget(buttons);
    setMinimumWidth(520);

    // pressed and released are used instead of clicked, so the token is readable only while the
    // button is down, whether by mouse or by the space bar.
    connect(show_button, &QPushButton::pressed, this, [this] { token_edit->setEchoMode(QLineEdit::Normal); });
    connect(show_button, &QPushButton::released, this,
            [this] { token_edit->setEchoMode(QLineEdit::Password); });
    // text() returns the real token whatever the echo mode is, so copying works while the field is
    // masked.
    connect(copy_button, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(token_edit->text()); });
    // Forgetting is only noted here and takes effect when settings() is next read; Cancel
    // therefore leaves the stored address in place. The placeholder changes at once so that the
    // masked address disappears.
    connect(forget_button, &QPushButton::clicked, this, [this] {
        forget_ = true;
        webhook_edit->clear();
        webhook_edit->setPlaceholderText(QStringLiteral("https://… (none)"));
    });
    // Not connected to QDialog::accept, which would close the dialog before a problem with the
    // choices could be shown in it.
    connect(buttons, &QDialogButtonBox::accepted, this, &RemoteStatusDialog::apply_signal);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void RemoteStatusDialog::setSettings(const StatusSettings& settings, const QString& maskedWebhook,
                                     const QString& pageAddress) {
    stored_ = settings;
    // The dialog can be filled more than once; a Forget left over from an earlier round would
    // otherwise clear the address just loaded.
    forget_ = false;
    serve_box->setChecked(settings.enabled);
    address_edit->setText(settings.address);
    port_box->setValue(settings.port);
    token_edit->setText(settings.token);
    page_label->setText(pageAddress.isEmpty() ? QStringLiteral("(off)") : pageAddress);
    desktop_box->setChecked(settings.desktop_notifications);
    // The stored address is never put into the field, only its masked form into the placeholder.
    // Text left from an earlier round would be taken as a new address.
    webhook_edit->clear();
    webhook_edit->setPlaceholderText(
        maskedWebhook.isEmpty() ? QStringLiteral("https://… (none)")
                                : QStringLiteral("%1 (type a new address to replace it)").arg(maskedWebhook));
    problem_label->hide();
}

StatusSettings RemoteStatusDialog::settings() const {
    StatusSettings s = stored_;
    s.enabled = serve_box->isChecked();
    // A blank field means the loopback address its placeholder shows: both "" and "  " give
    // 127.0.0.1.
    s.address = address_edit->text().trimmed().isEmpty() ? QStringLiteral("127.0.0.1")
                                                         : address_edit->text().trimmed();
    s.port = port_box->value();
    s.desktop_notifications = desktop_box->isChecked();
    // Typed text wins, even after Forget. With nothing typed, Forget yields an empty address, and
    // without it the value copied from stored_ stays.
    const QString typed = webhook_edit->text().trimmed();
    if (!typed.isEmpty())
        s.webhook_url = typed;
    else if (forget_)
        s.webhook_url.clear();
    return s;
}

void RemoteStatusDialog::showProblem(const QString& text) {
    // An empty text hides the label again, so the same call also withdraws an earlier problem.
    problem_label->setText(text);
    problem_label->setVisible(!text.isEmpty());
}
