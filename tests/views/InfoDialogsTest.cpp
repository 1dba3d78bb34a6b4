// The About and licence windows: titles, layout, texts, the logo's aspect ratio, and where the
// licence text comes from.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTemporaryDir>
#include <QTextCodec>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#endif

#include "QuarvelVersion.h"
#include "TestSupport.h"
#include "util/ZelvanRC.h"
#include "views/AboutDialog.h"
#include "views/LicenseDialog.h"

namespace {

// Holds one widget's cell and span in the order QGridLayout::getItemPosition writes them, so a
// whole placement is compared in one EXPECT_EQ. {0, 0, 4, 1} means row 0, column 0, four rows tall
// and one column wide.
struct GridPlace {
    int row, column, row_span, column_span;
};

// The result starts zeroed because getItemPosition writes through its pointers only for an index
// that is in the grid. For a widget outside the layout indexOf gives -1 and the spans stay 0,
// which matches none of the expected places.
GridPlace placeOf(QGridLayout* grid, QWidget* widget) {
    GridPlace p{};
    grid->getItemPosition(grid->indexOf(widget), &p.row, &p.column, &p.row_span, &p.column_span);
    return p;
}

// EXPECT_EQ compares with ==, which a plain struct does not have by itself.
bool operator==(const GridPlace& a, const GridPlace& b) {
    return a.row == b.row && a.column == b.column && a.row_span == b.row_span &&
           a.column_span == b.column_span;
}

TEST(AboutDialog, WindowTextsAndLayout) {
    // Registered before the dialog is constructed, so that resources are in place for whatever the
    // constructor loads.
    ZelvanRC::registerResources();
    AboutDialog about;
    EXPECT_TRUE(about.isWindow());
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.windowModality(), Qt::NonModal);
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_FALSE(about.windowIcon().isNull());

    // The version macro must expand to a string literal, because it is joined to "Quarvel v" at
    // compile time.
    EXPECT_EQ(about.title_label->text(), "Quarvel v" QUARVEL_VERSION_TEXT);
    EXPECT_EQ(about.title_label->font().weight(), QFont::DemiBold);
    EXPECT_EQ(about.title_label->styleSheet(), "font-size: 18pt;");
    for (QLabel* label : {about.description_label, about.attribution_label, about.copyright_label}) {
        EXPECT_TRUE(label->wordWrap()) << label->objectName().toStdString();
        EXPECT_FALSE(label->text().isEmpty());
    }
    EXPECT_TRUE(about.description_label->text().contains("Zelvan Quarvel"));
    EXPECT_TRUE(about.description_label->text().contains("Kandrel"));
    for (const char* name : {"Phosphor Icons", "Material Design Icons", "Qt", "QCustomPlot", "license"})
        EXPECT_TRUE(about.attribution_label->text().contains(name)) << name;
    EXPECT_TRUE(about.copyright_label->text().contains("Copyright"));
    EXPECT_TRUE(about.copyright_label->text().contains("Zelvan"));
    EXPECT_EQ(about.license_button->text(), "License");
    EXPECT_EQ(about.close_button->text(), "Close");

    // The cast gives null if the dialog uses another kind of layout, and the ASSERT then stops the
    // test before grid is dereferenced.
    auto* grid = qobject_cast<QGridLayout*>(about.layout());
    ASSERT_NE(grid, nullptr);
    // The logo spans rows 0 to 3 beside the four labels of column 1, which leaves row 4 to the
    // buttons.
    EXPECT_EQ(placeOf(grid, about.logo), (GridPlace{0, 0, 4, 1}));
    EXPECT_EQ(placeOf(grid, about.title_label), (GridPlace{0, 1, 1, 1}));
    EXPECT_EQ(placeOf(grid, about.description_label), (GridPlace{1, 1, 1, 1}));
    EXPECT_EQ(placeOf(grid, about.attribution_label), (GridPlace{2, 1, 1, 1}));
    EXPECT_EQ(placeOf(grid, about.copyright_label), (GridPlace{3, 1, 1, 1}));
    // The buttons sit in a nested layout, not in a widget, so they are reached through the grid
    // item. Each ASSERT guards the dereference that follows it.
    QLayoutItem* buttons = grid->itemAtPosition(4, 1);
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->layout(), nullptr);
    EXPECT_EQ(buttons->alignment(), Qt::AlignRight);
    ASSERT_EQ(buttons->layout()->count(), 2);
    EXPECT_EQ(buttons->layout()->itemAt(0)->widget(), about.license_button);
    EXPECT_EQ(buttons->layout()->itemAt(1)->widget(), about.close_button);
    EXPECT_EQ(grid->columnMinimumWidth(0), 300);
    EXPECT_EQ(grid->columnMinimumWidth(1), 400);
    // With stretch 0 against a positive stretch, extra window width goes to the text column and
    // the logo column keeps to its minimum.
    EXPECT_EQ(grid->columnStretch(0), 0);
    EXPECT_GT(grid->columnStretch(1), 0);

    // Widths are checked only after show(), because the layout gives the widgets their real
    // geometry then.
    about.show();
    ASSERT_TRUE(about.isVisible());
    EXPECT_GE(about.logo->width(), 300);
    EXPECT_GE(about.title_label->width(), 400);
    about.close_button->click();
    EXPECT_FALSE(about.isVisible());
}

// The rows and columns of a picture that hold the logo's blue.
QRect blueArea(const QImage& image) {
    // A default QRect is null, and uniting it with a one-pixel rectangle gives that rectangle. The
    // area therefore grows into the bounding box of the matching pixels and stays empty if there
    // are none.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Blue must exceed red by more than 60. White and greys have a difference of 0 and are
            // skipped, while a pixel with red 20 and blue 120 counts.
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > c.red() + 60)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

// However the window is shaped, the logo keeps its proportions: as large as its place allows,
// centred, whole.
TEST(AboutDialog, LogoKeepsItsAspectRatio) {
    ZelvanRC::registerResources();
    AboutDialog about;
    // An invalid drawing has no usable default size, and the ratio below divides by its height.
    ASSERT_TRUE(about.logo->renderer()->isValid());
    const QSize drawing = about.logo->renderer()->defaultSize();
    const double ratio = double(drawing.width()) / drawing.height();
    // One window is taller than wide and the other far wider than tall, so the logo's place is
    // tested in two shapes.
    for (const QSize window : {QSize(760, 1100), QSize(1600, 400)}) {
        about.resize(window);
        about.show();
        // Delivers pending resize and layout events, so that the grab below sees the geometry of
        // this pass.
        QCoreApplication::processEvents();
        // Both the blue box and the fitted size are measured in this image's pixels, so a screen
        // with a scale factor does not upset the comparison.
        const QImage image = about.logo->grab().toImage();
        const QRect blue = blueArea(image);
        SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
        ASSERT_FALSE(blue.isEmpty());
        // The drawing fills the place in one direction and is centred in the other; the blue
        // shapes sit inside the drawing, so their box is a little smaller than it.
        const QSizeF fitted = QSizeF(drawing).scaled(QSizeF(image.size()), Qt::KeepAspectRatio);
        // The extra pixel allows for rounding at the edges. For example, a 200 x 100 drawing in a
        // 300 x 500 image is fitted to 300 x 150, so the blue box may be 240 to 301 wide and 90 to
        // 151 high.
        EXPECT_LE(blue.width(), fitted.width() + 1);
        EXPECT_LE(blue.height(), fitted.height() + 1);
        EXPECT_GE(blue.width(), 0.8 * fitted.width());
        EXPECT_GE(blue.height(), 0.6 * fitted.height());
        // With a fitted height of 150 the centre may lie up to 30 pixels from the middle of the
        // image.
        EXPECT_NEAR(blue.center().y(), image.height() / 2.0, 0.2 * fitted.height());
        // Not stretched: the place is far from the drawing's proportions.
        EXPECT_GT(std::abs(double(image.width()) / image.height() - ratio), 0.5);
        about.hide();
    }
}

TEST(LicenseDialog, WindowAndCompiledInLicence) {
    ZelvanRC::registerResources();
    // An empty working directory guarantees that no LICENSE.txt is found there, wherever the tests
    // are started from.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(empty.path()));
    LicenseDialog license;
    // Restored right after construction, with no ASSERT in between that could return early and
    // leave later tests in the temporary directory. The dialog has to take its text while it is
    // being constructed for this to work.
    QDir::setCurrent(saved);

    EXPECT_TRUE(license.isWindow());
    EXPECT_EQ(license.windowModality(), Qt::NonModal);
    EXPECT_EQ(license.windowTitle(), "Zelvan Quarvel License");
    EXPECT_FALSE(license.windowIcon().isNull());
    EXPECT_EQ(license.size(), QSize(550, 600));
    EXPECT_TRUE(license.license_text->isReadOnly());
    EXPECT_EQ(license.close_button->text(), "Close");

    // Without LICENSE.txt in the working directory the window shows the licence the program was
    // built with.
    QFile project(TestSupport::sourcePath("LICENSE.txt"));
    // Text mode turns "\r\n" into "\n", the line ending toPlainText() uses, so the comparison
    // holds however the file was checked out.
    ASSERT_TRUE(project.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString expected = QString::fromUtf8(project.readAll());
    EXPECT_EQ(license.license_text->toPlainText(), expected);
    EXPECT_TRUE(license.license_text->toPlainText().startsWith(
        QStringLiteral("                    GNU GENERAL PUBLIC LICENSE")));

    license.show();
    EXPECT_TRUE(license.isVisible());
    license.close_button->click();
    EXPECT_FALSE(license.isVisible());
}

// What the working directory holds under the name LICENSE.txt, and what the window shows.
enum class Holds { Text, Empty, Folder, Pipe };

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct SourceCase {
    const char* name;
    Holds holds;
    bool own_text; // true: the file's text; false: the compiled-in licence
};

// Adds nothing to its base; it only ties the parameter type to the TEST_P below.
class LicenseSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(LicenseSourceTest, ShowsTheRightText) {
    ZelvanRC::registerResources();
    const SourceCase c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("LICENSE.txt");
    // Written in the system's default encoding, as the window reads it.
    const QString own = QStringLiteral("Site licence for the test bench \u00E9\u00FC\nSecond line");
    switch (c.holds) {
    case Holds::Text: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QTextCodec::codecForLocale()->fromUnicode(own));
        break;
    }
    case Holds::Empty: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is not zero bytes long: a blank and a newline must count as empty too.
        file.write(" \n");
        break;
    }
    case Holds::Folder:
        // The name exists but is a folder, so a check for existence alone would not be enough.
        ASSERT_TRUE(QDir(dir.path()).mkdir("LICENSE.txt"));
        break;
    case Holds::Pipe:
#ifdef Q_OS_UNIX
        // Opening a pipe with no writer would block the window for ever.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
#else
        // Returns from the test, so nothing below runs on such a system.
        GTEST_SKIP() << "no named pipes in the file system here";
#endif
    }
    const QString saved = QDir::currentPath();
    // If this fails the directory has not changed, so returning here needs no restore. Between
    // this line and the restore nothing can return early.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString shown = LicenseDialog::readLicenseText();
    QDir::setCurrent(saved);

    if (c.own_text) {
        EXPECT_EQ(shown, own);
    } else {
        EXPECT_TRUE(shown.contains("GNU GENERAL PUBLIC LICENSE"));
        // The length shows that the whole licence came back and not just its heading.
        EXPECT_GT(shown.size(), 30000);
    }
}

// The names appear in the test list, for example as
// Table/LicenseSourceTest.ShowsTheRightText/EmptyFile.
INSTANTIATE_TEST_SUITE_P(Table, LicenseSourceTest,
                         ::testing::Values(SourceCase{"FileInWorkingDirectory", Holds::Text, true},
                                           SourceCase{"EmptyFile", Holds::Empty, false},
                                           SourceCase{"Folder", Holds::Folder, false},
                                           SourceCase{"NamedPipe", Holds::Pipe, false}),
                         [](const ::testing::TestParamInfo<SourceCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
