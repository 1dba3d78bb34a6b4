// The compiled-in bundle: every path, picture size, the icon's images, the compressed style sheet
// and its rule order.
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QRegularExpression>
#include <QResource>
#include <QSvgRenderer>

#include "util/ZelvanRC.h"

namespace {

// A resource path and the exact size in pixels its picture must have.
struct PictureCase {
    const char* path;
    int width;
    int height;
};

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

// Loads one picture from the bundle by path and compares its size, so a picture that is missing,
// unreadable or exported at another scale fails under its own path.
TEST_P(PictureTest, HasItsSize) {
    // Each test registers the bundle itself, so it can run alone or in any order, even after the
    // test that unregisters it.
    ZelvanRC::registerResources();
    const PictureCase c = GetParam();
    const QPixmap pixmap(QString::fromLatin1(c.path));
    // A null pixmap has the size 0 x 0, so stopping here reports a missing picture as such and not
    // as a wrong size.
    ASSERT_FALSE(pixmap.isNull()) << c.path;
    EXPECT_EQ(pixmap.size(), QSize(c.width, c.height)) << c.path;
}

// The paths carry no file extension, so Qt has to recognise each picture's format from its
// content.
INSTANTIATE_TEST_SUITE_P(
    Bundle, PictureTest,
    ::testing::Values(PictureCase{":/zelvan-logo-tagline", 630, 387}, PictureCase{":/zelvan-logo", 834, 447},
                      PictureCase{":/zelvan-splash", 480, 230}, PictureCase{":/refresh-icon", 20, 20},
                      PictureCase{":/delete-icon", 20, 20}, PictureCase{":/save-icon", 20, 20},
                      PictureCase{":/directory-icon", 16, 16}));

// Reads the icon image by image through QImageReader, because a QPixmap would show only one of the
// pictures inside the file.
TEST(Resources, IconFileHoldsSevenSquareImages) {
    ZelvanRC::registerResources();
    QImageReader reader(QStringLiteral(":/zelvan-icon"));
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.format(), QByteArray("ico"));
    QList<int> sizes;
    // An ICO file holds several independent images; jumpToImage() picks one and read() decodes it,
    // so a single damaged entry fails the test.
    for (int i = 0; i < reader.imageCount(); ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), image.height());
        sizes << image.width();
    }
    // Sorted so that the order of the images inside the file does not matter. The comparison still
    // fails on a missing, extra or repeated size.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{16, 24, 32, 48, 64, 128, 256}));
    EXPECT_FALSE(QIcon(QStringLiteral(":/zelvan-icon")).isNull());
}

// Parses both SVG logos and requires a landscape default size, without fixing exact numbers as the
// table does for the pixel pictures.
TEST(Resources, LogosAreValidSvg) {
    ZelvanRC::registerResources();
    for (const char* path : {":/zelvan-logo-blue-svg", ":/zelvan-logo-white-svg"}) {
        QSvgRenderer renderer(QString::fromLatin1(path));
        EXPECT_TRUE(renderer.isValid()) << path;
        EXPECT_GT(renderer.defaultSize().width(), renderer.defaultSize().height()) << path;
    }
}

// A wrong path must give an empty picture, not a crash.
TEST(Resources, MissingPathGivesEmptyPictureWithoutError) {
    ZelvanRC::registerResources();
    EXPECT_TRUE(QPixmap(QStringLiteral(":/no-such-picture")).isNull());
    // The icon is tested through a pixmap because QIcon::isNull() can be false for an icon made
    // from a file name that does not exist.
    EXPECT_TRUE(QIcon(QStringLiteral(":/no-such-icon")).pixmap(16, 16).isNull());
}

// Takes the bundle out and puts it back, checking through the style sheet's path that the files
// really vanish and return. The second registration also leaves the bundle in place for tests that
// follow in the same process.
TEST(Resources, UnregisterAndRegisterAgain) {
    ZelvanRC::registerResources();
    ZelvanRC::unregisterResources();
    EXPECT_FALSE(ZelvanRC::registered());
    // Asks Qt's resource system directly, so the check does not rest on registered() alone.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/zelvan-stylesheet")));
    ZelvanRC::registerResources();
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/zelvan-stylesheet")));
}

TEST(StyleSheet, IsStoredCompressed) {
    ZelvanRC::registerResources();
    const QResource resource(QStringLiteral(":/zelvan-stylesheet"));
    ASSERT_TRUE(resource.isValid());
    EXPECT_NE(resource.compressionAlgorithm(), QResource::NoCompression);
    // QResource::size() counts the bytes as stored, that is compressed. The text is turned into
    // UTF-8 first because QString::size() counts UTF-16 units, not bytes.
    EXPECT_LT(resource.size(), ZelvanRC::styleSheet().toUtf8().size());
}

// The rules' order decides between rules of equal specificity, so it is part of the sheet.
TEST(StyleSheet, RulesInOrderWithTheirDeclarations) {
    ZelvanRC::registerResources();
    const QString sheet = ZelvanRC::styleSheet();
    // Group 1 is the text before an opening brace, group 2 the text up to the next closing one.
    // That is enough for a flat sheet; a nested brace would break the match, and a comment between
    // rules would become part of the next selector.
    static const QRegularExpression rule(QStringLiteral(R"(([^{}]+)\{([^}]*)\})"));
    QStringList selectors;
    QMap<QString, QString> declarations;
    for (auto it = rule.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        // simplified() turns line breaks and runs of spaces into single spaces, so
        // "RefreshButton," and "DeleteButton" on two lines compare as "RefreshButton,
        // DeleteButton".
        const QString selector = m.captured(1).simplified();
        selectors << selector;
        // A selector that occurs twice would overwrite its first entry here, but the list of
        // selectors keeps both and fails the comparison below.
        declarations[selector] = m.captured(2).simplified();
    }
    // Each button's :disabled rule stands after its :hover and :pressed rules, so it wins when
    // several of these states apply at once. A new rule in the sheet needs its entry here, at the
    // same position.
    const QStringList expected = {"QMainWindow",
                                  "QProgressBar",
                                  "QProgressBar::chunk",
                                  "SplashProgress",
                                  "SplashProgress::chunk",
                                  "QGroupBox",
                                  "QTabWidget::pane",
                                  "QTabWidget::tab-bar",
                                  "QTextEdit",
                                  "QSpinBox",
                                  "QDoubleSpinBox",
                                  "QRadioButton",
                                  "QDialog > QLabel",
                                  "RegularButton",
                                  "BlueButton",
                                  "BlueButton:hover",
                                  "BlueButton:pressed",
                                  "BlueButton:disabled",
                                  "GreenButton",
                                  "GreenButton:hover",
                                  "GreenButton:pressed",
                                  "GreenButton:disabled",
                                  "RedButton",
                                  "RedButton:hover",
                                  "RedButton:pressed",
                                  "RedButton:disabled",
                                  "RefreshButton, DeleteButton"};
    // Compares the full list, so a rule that was added, dropped or moved fails, not only one that
    // is missing.
    EXPECT_EQ(selectors, expected);

    struct Expect {
        const char* selector;
        const char* declaration;
    };
    // Samples of declarations, not the whole sheet. Each is searched for as literal text with its
    // semicolon and letter case, so "#39499C" would not match "#39499c". For an absent selector
    // value() returns an empty string, and the check fails with the message below.
    for (const Expect& e :
         {Expect{"QMainWindow", "background-color: #EBEDF5;"}, Expect{"SplashProgress", "min-width: 600px;"},
          Expect{"SplashProgress", "max-width: 600px;"},
          Expect{"SplashProgress::chunk", "background-color: #39499c;"},
          Expect{"QProgressBar::chunk", "background-color: #418FDE;"},
          Expect{"RegularButton", "max-width: 180px;"},
          Expect{"BlueButton:pressed", "background-color: #213188;"},
          Expect{"GreenButton:hover", "background-color: #13B44F;"},
          Expect{"RedButton", "background-color: #AC1B2C;"}, Expect{"RedButton:disabled", "color: grey;"},
          Expect{"RefreshButton, DeleteButton", "max-height: 25px;"}})
        EXPECT_TRUE(declarations.value(e.selector).contains(QLatin1String(e.declaration)))
            << e.selector << " lacks " << e.declaration;
}

} // namespace

namespace {

// Checks the helpers the program uses instead of bare paths: the icon must offer all seven sizes
// of the ICO file, and picture() must return the picture at its full size.
TEST(Resources, WindowIconAndPictureHelpers) {
    ZelvanRC::registerResources();
    const QIcon icon = ZelvanRC::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes().size(), 7);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
    EXPECT_EQ(ZelvanRC::picture(QStringLiteral(":/zelvan-logo-tagline")).size(), QSize(630, 387));
    // The helper keeps QPixmap's behaviour for an unknown path: a null picture that the caller can
    // test for.
    EXPECT_TRUE(ZelvanRC::picture(QStringLiteral(":/no-such-picture")).isNull());
}

} // namespace
