#pragma once

#include <QDialog>

#include "status/StatusSettings.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Remote Status": the status server (on or off, address, port), its access token, and the
// notifications (desktop, webhook address). Both are secrets: the token is masked unless "Show" is
// held down (and "Copy Token" copies it without showing it), and a stored webhook address is shown
// only masked; typing a new one replaces it.
class RemoteStatusDialog : public QDialog {
    Q_OBJECT
public:
    explicit RemoteStatusDialog(QWidget* parent = nullptr);

    // The dialog's fields from the stored choices; maskedWebhook is how the stored address may be
    // shown (empty when none is set); pageAddress the running server's address, empty when off.
    void setSettings(const StatusSettings& settings, const QString& maskedWebhook,
                     const QString& pageAddress);
    // The choices as the dialog holds them; a webhook field left empty keeps the stored address
    // unless "Forget" was pressed.
    StatusSettings settings() const;
    // A problem with the choices, shown in the dialog; the dialog stays open.
    void showProblem(const QString& text);

    QCheckBox* const serve_box;
    QLineEdit* const address_edit;
    QSpinBox* const port_box;
    QLineEdit* const token_edit;
    QPushButton* const show_button;
    QPushButton* const copy_button;
    QLabel* const page_label;
    QCheckBox* const desktop_box;
    QLineEdit* const webhook_edit;
    QPushButton* const forget_button;
    QLabel* const problem_label;
    QDialogButtonBox* const buttons;

signals:
    // OK pressed: the presenter checks and applies the choices, then closes the dialog.
    void apply_signal();

private:
    StatusSettings stored_;
    bool forget_ = false;
};
