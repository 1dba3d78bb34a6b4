// The lifetime tab's live-figures table and the Remote Status dialog: what a cell shows for each
// kind of LTx, one row per pixel in the snapshot's order, and the dialog's handling of its secrets,
// the access token and the webhook address.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "views/LifetimeView.h"
#include "views/LiveFiguresTable.h"
#include "views/RemoteStatusDialog.h"

namespace {

using Lt = LifetimeFigures::Lifetime;

// Builds an LTx that was measured, leaving the projection fields at their defaults. A coarse one
// is shown with a trailing "~".
Lt reached(double h, bool coarse = false) {
    Lt lt;
    lt.hours = h;
    lt.coarse = coarse;
    return lt;
}

Lt projected(double h, double beyond, std::optional<double> low = {}, std::optional<double> high = {}) {
    Lt lt;
    lt.hours = h;
    lt.extrapolated = true;
    lt.beyond_data = beyond;
    lt.low = low;
    lt.high = high;
    return lt;
}

TEST(LiveFiguresTable, EachKindOfLtShowsAsAnalyseMarksIt) {
    // No hours are set: a withheld projection shows the word instead of a number, and its reason
    // moves to the tool tip.
    Lt withheld;
    withheld.extrapolated = true;
    withheld.withheld = QStringLiteral("the fit does not vouch for a projection this far");
    // The expected texts are UTF-8 because of the dashes, so they are converted with fromUtf8
    // before the comparison.
    const struct {
        std::optional<Lt> lt;
        const char* text;
    } cases[] = {
        {std::nullopt, "–"},
        {reached(12.5), "12.5"},
        {reached(0.25, true), "0.25 ~"},
        {projected(140, 2.0, 120.0, 165.0), "140 * (120–165)"},
        {projected(900, 9.0), "900 *!"},
        {withheld, "withheld"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LiveFiguresTable::ltText(c.lt), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(LiveFiguresTable::ltTip(withheld), *withheld.withheld);
}

TEST(LiveFiguresTable, ARowPerPixelWithItsStateAndFigures) {
    LifetimeView view;
    StatusSnapshot snapshot;
    // The lifetime part of a snapshot is optional and must be created before pixels can be
    // appended to it.
    snapshot.lifetime.emplace();
    // The numbers have gaps so that a row index cannot pass for a pixel number: row 1 is pixel 7
    // and row 2 is pixel 12.
    for (int p : {2, 7, 12}) {
        StatusSnapshot::Pixel pixel;
        pixel.pixel = p;
        pixel.l_over_l0 = 0.9;
        pixel.current = 1.25e-3;
        pixel.voltage = 3.5;
        // Only the first LTx is set; the others stay empty and must show a dash.
        pixel.lt[0] = reached(4.0);
        snapshot.lifetime->pixels.append(pixel);
    }
    // A state and a reason are joined in one cell as "state (reason)". The other two pixels keep
    // the default state, which shows as "measuring".
    snapshot.lifetime->pixels[1].state = QStringLiteral("switched out");
    snapshot.lifetime->pixels[1].reason = QStringLiteral("L/L0 below 0.5");
    // Goes through the tab rather than the table, so the hand-over between them is tested as well.
    view.showFigures(snapshot);
    LiveFiguresTable* table = view.life_figures;
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 10);
    // The LTx columns run from 5 to 9. The value of 4.0 in lt[0] therefore shows in column 5, and
    // column 6, for which nothing was set, shows the dash.
    EXPECT_EQ(table->horizontalHeaderItem(5)->text(), QStringLiteral("LT95 (h)"));
    EXPECT_EQ(table->horizontalHeaderItem(9)->text(), QStringLiteral("LT50 (h)"));
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Pixel 2"));
    EXPECT_EQ(table->item(2, 0)->text(), QStringLiteral("Pixel 12"));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("switched out (L/L0 below 0.5)"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("measuring"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("0.9"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("0.00125"));
    EXPECT_EQ(table->item(0, 5)->text(), QStringLiteral("4"));
    EXPECT_EQ(table->item(0, 6)->text(), QStringLiteral("–"));
    // A later snapshot with fewer pixels leaves no stale rows.
    snapshot.lifetime->pixels.removeLast();
    // The table goes from three rows to two, so it must be cut to the new snapshot and not merely
    // overwritten.
    view.showFigures(snapshot);
    EXPECT_EQ(table->rowCount(), 2);
}

TEST(RemoteStatusDialog, AStoredWebhookIsShownMaskedAndKeptUnlessReplacedOrForgotten) {
    RemoteStatusDialog dialog;
    StatusSettings stored;
    stored.enabled = true;
    stored.address = QStringLiteral("127.0.0.1");
    stored.port = 8899;
    stored.token = QStringLiteral("TOKEN-123");
    stored.webhook_url = QStringLiteral("https://hooks.example.org/services/SECRET");
    // The second argument is the shortened webhook address that may be displayed, and the third is
    // the page's own address.
    dialog.setSettings(stored, QStringLiteral("https://hooks.example.org/…"),
                       QStringLiteral("http://127.0.0.1:8899/"));
    // An empty field stands for "keep the stored address", so the secret never has to be put into
    // the field.
    EXPECT_TRUE(dialog.webhook_edit->text().isEmpty());
    EXPECT_FALSE(dialog.webhook_edit->placeholderText().contains(QStringLiteral("SECRET")));
    EXPECT_EQ(dialog.token_edit->text(), QStringLiteral("TOKEN-123"));
    EXPECT_TRUE(dialog.token_edit->isReadOnly());
    // The token is masked, and shown only while "Show" is held down.
    EXPECT_FALSE(dialog.token_edit->displayText().contains(QStringLiteral("TOKEN")));
    // Press and release are sent separately, so that the field can be read while the button is
    // down.
    QTest::mousePress(dialog.show_button, Qt::LeftButton);
    EXPECT_EQ(dialog.token_edit->displayText(), QStringLiteral("TOKEN-123"));
    QTest::mouseRelease(dialog.show_button, Qt::LeftButton);
    EXPECT_FALSE(dialog.token_edit->displayText().contains(QStringLiteral("TOKEN")));
    EXPECT_EQ(dialog.show_button->accessibleName(), QStringLiteral("Show"));
    EXPECT_EQ(dialog.page_label->text(), QStringLiteral("http://127.0.0.1:8899/"));
    EXPECT_EQ(dialog.address_edit->accessibleName(), QStringLiteral("Address:"));
    // The stored address comes back whole although its field is empty.
    EXPECT_EQ(dialog.settings().webhook_url, stored.webhook_url);
    EXPECT_EQ(dialog.settings().token, stored.token);

    dialog.webhook_edit->setText(QStringLiteral("https://other.example.org/hook"));
    EXPECT_EQ(dialog.settings().webhook_url, QStringLiteral("https://other.example.org/hook"));
    // With the typed address removed, the dialog would keep the stored one; the forget button is
    // what makes the result empty.
    dialog.webhook_edit->clear();
    dialog.forget_button->click();
    EXPECT_TRUE(dialog.settings().webhook_url.isEmpty());

    // settings() reflects the controls as they are when it is called, so nothing needs confirming
    // first.
    dialog.serve_box->setChecked(false);
    dialog.port_box->setValue(9000);
    EXPECT_FALSE(dialog.settings().enabled);
    EXPECT_EQ(dialog.settings().port, 9000);
}

} // namespace
