// Save-path checks and the numbering of existing files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FilesTestSupport.h"
#include "util/FilePathCheck.h"

using namespace FilesTest;

namespace {

// The whole message is compared, so a change of wording fails the test. It lists nine characters,
// the same number that forbiddenCharacters() must return below.
const QString kForbidden = QStringLiteral("File name not valid, cannot contain \\ / : * ? \" < > |");

TEST(ValidSaveCheck, MessagesInTheirOrder) {
    QTemporaryDir dir;
    const QString ok = dir.path();
    const QString missing = dir.filePath(QStringLiteral("missing"));
    struct Case {
        QString directory, name, message;
    };
    // Rows are grouped by the test that decides: folder entered, folder exists, name entered. "."
    // and "./" count as no folder although both exist on disk, and {missing, ""} reports the
    // folder, not the empty name. A leading blank and a percent sign in the name are accepted.
    const QVector<Case> cases{
        {"", "a.csv", "No save directory entered"},
        {".", "a.csv", "No save directory entered"},
        {"./", "a.csv", "No save directory entered"},
        {"", "", "No save directory entered"}, // the first failing test decides
        {missing, "a.csv", "Save directory does not exist"},
        {missing, "", "Save directory does not exist"},
        {ok, "", "No file name entered"},
        {ok, "a.csv", ""},
        {ok, " Pixel 1.csv", ""},
        {ok, "50% device.csv", ""},
    };
    for (const Case& c : cases) {
        const auto [valid, message] = FilePathCheck::validSaveCheck(c.directory, c.name);
        EXPECT_EQ(message, c.message)
            << "directory '" << c.directory.toStdString() << "' name '" << c.name.toStdString() << "'";
        // The flag must be true exactly when the message is empty, so callers may rely on either
        // half of the pair.
        EXPECT_EQ(valid, c.message.isEmpty());
    }
    // Each character is placed inside an otherwise good name, for example "a*b.csv", and the
    // folder exists, so only the character test can refuse it.
    for (const QChar c : FilePathCheck::forbiddenCharacters()) {
        const auto [valid, message] = FilePathCheck::validSaveCheck(ok, QStringLiteral("a%1b.csv").arg(c));
        EXPECT_FALSE(valid);
        EXPECT_EQ(message, kForbidden) << "character " << QString(c).toStdString();
    }
    EXPECT_EQ(FilePathCheck::forbiddenCharacters().size(), 9);
    // A file where the folder should be exists but takes no files.
    const QString file = dir.filePath(QStringLiteral("plain.txt"));
    // The path exists, so the check gets past "Save directory does not exist" and the refusal has
    // to come from trying to create a file below it.
    writeAll(file, "x");
    EXPECT_EQ(FilePathCheck::validSaveCheck(file, QStringLiteral("a.csv")).second,
              QStringLiteral("Save directory or file name not valid"));
}

TEST(ValidSaveCheck, AFolderThatTakesNoFilesEvenForRoot) {
    QTemporaryDir dir;
    // Declared after dir and therefore destroyed before it: the lock is lifted first, and only
    // then can QTemporaryDir delete the tree.
    LockedFolder locked(dir.filePath(QStringLiteral("locked")));
    if (!locked.ok())
        GTEST_SKIP() << "no way to make a folder refuse new files here: " << locked.reason().toStdString();
    EXPECT_FALSE(FilePathCheck::pathCreatable(locked.path() + QStringLiteral("/a.csv")));
    EXPECT_EQ(FilePathCheck::validSaveCheck(locked.path(), QStringLiteral("a.csv")),
              std::make_pair(false, QStringLiteral("Save directory or file name not valid")));
    EXPECT_EQ(FilePathCheck::validFullPathCheck(locked.path() + QStringLiteral("/a.csv")).second,
              QStringLiteral("Save directory or file name not valid"));
    // Hidden entries are listed too, so a leftover probe file with a leading dot would also show.
    EXPECT_TRUE(
        QDir(locked.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(ValidSaveCheck, FullPathSplitsFolderAndName) {
    QTemporaryDir dir;
    EXPECT_EQ(FilePathCheck::validFullPathCheck(dir.filePath(QStringLiteral("Device 1 Pixel 1.csv"))),
              std::make_pair(true, QString()));
    // A bare name is refused here, while pathCreatable() takes the same kind of path as relative
    // to the working folder.
    EXPECT_EQ(FilePathCheck::validFullPathCheck(QStringLiteral("Device 1 Pixel 1.csv")).second,
              QStringLiteral("No save directory entered"));
    EXPECT_EQ(FilePathCheck::validFullPathCheck(dir.filePath(QStringLiteral("gone/a.csv"))).second,
              QStringLiteral("Save directory does not exist"));
    // With a trailing slash the part after the last separator is empty, so the folder passes and
    // the name is what is missing.
    EXPECT_EQ(FilePathCheck::validFullPathCheck(dir.path() + QStringLiteral("/")).second,
              QStringLiteral("No file name entered"));
}

TEST(PathCreatable, UsesTheWorkingFolderWhenThePathNamesNone) {
    QTemporaryDir dir;
    // The working folder belongs to the whole process. The checks between the two setCurrent()
    // calls are EXPECTs, which do not leave the function, so a failure there still reaches the
    // line that restores it.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_TRUE(FilePathCheck::pathCreatable(QStringLiteral("a.csv")));
    EXPECT_FALSE(FilePathCheck::pathCreatable(QStringLiteral("missing/a.csv")));
    QDir::setCurrent(previous);
    // The probe leaves nothing behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(CheckExisting, NumbersFromTwoUpwardsEachFileOnItsOwn) {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("Device 1 Pixel 1.csv"));
    const QString second = dir.filePath(QStringLiteral("Device 1 Pixel 2.csv"));
    EXPECT_EQ(FilePathCheck::checkExisting(first), first);
    // An empty file is enough, since what counts is that the name is taken, not what the file
    // holds.
    writeAll(first, "");
    EXPECT_EQ(FilePathCheck::checkExisting(first), dir.filePath(QStringLiteral("Device 1 Pixel 1 (2).csv")));
    writeAll(dir.filePath(QStringLiteral("Device 1 Pixel 1 (2).csv")), "");
    EXPECT_EQ(FilePathCheck::checkExisting(first), dir.filePath(QStringLiteral("Device 1 Pixel 1 (3).csv")));
    // The numbers given to the first file do not carry over: this path is still free and comes
    // back unchanged.
    EXPECT_EQ(FilePathCheck::checkExisting(second), second);
    // A gap is reused: the first free number wins.
    writeAll(dir.filePath(QStringLiteral("Device 1 Pixel 1 (4).csv")), "");
    // On disk are now the plain name, (2) and (4), so the search stops at 3 and does not continue
    // after the highest number.
    EXPECT_EQ(FilePathCheck::checkExisting(first), dir.filePath(QStringLiteral("Device 1 Pixel 1 (3).csv")));
}

TEST(CheckExisting, OnlyTheLastDotStartsTheExtension) {
    QTemporaryDir dir;
    struct Case {
        QString name, numbered;
    };
    // The number goes before the last dot: "Dev.1 Pixel 1.csv" keeps its first dot in the stem. In
    // ".hidden" the leading dot starts no extension, so the number goes at the end. The "%1 %2"
    // row would come out changed if the name were used as a pattern for QString::arg().
    const QVector<Case> cases{
        {"Dev.1 Pixel 1.csv", "Dev.1 Pixel 1 (2).csv"},
        {" Pixel 1.csv", " Pixel 1 (2).csv"},
        {"noextension", "noextension (2)"},
        {".hidden", ".hidden (2)"},
        {"label %1 %2.csv", "label %1 %2 (2).csv"},
    };
    for (const Case& c : cases) {
        writeAll(dir.filePath(c.name), "");
        EXPECT_EQ(FilePathCheck::checkExisting(dir.filePath(c.name)), dir.filePath(c.numbered));
    }
}

TEST(CheckExisting, ADanglingLinkIsNotFree) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("a.csv"));
    // The folder "nowhere" is never created, so the link has no target. QFile::exists() follows
    // links and returns false for such a one, so a test by that call alone would hand out the
    // taken name.
    if (!QFile::link(dir.filePath(QStringLiteral("nowhere/target")), link))
        GTEST_SKIP() << "no symbolic links here";
    EXPECT_EQ(FilePathCheck::checkExisting(link), dir.filePath(QStringLiteral("a (2).csv")));
}

} // namespace
