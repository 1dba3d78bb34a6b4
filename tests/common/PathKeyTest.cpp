// Every path to one file gives one key; the rule Windows compares names by.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/PathKey.h"

namespace {

TEST(PathKey, EveryPathToOneFileGivesOneKey) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("real/Settings"))));
    const QString file = dir.filePath(QStringLiteral("real/Settings/Dev Lifetime Run.json"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString key = PathKey::of(file);
    ASSERT_FALSE(key.isEmpty());
    QStringList paths{dir.filePath(QStringLiteral("real/Settings/../Settings/./Dev Lifetime Run.json"))};
    // A link cannot be made everywhere, so the path through it is tested only where creating it
    // worked.
    if (QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("linked"))))
        paths << dir.filePath(QStringLiteral("linked/Settings/Dev Lifetime Run.json"));
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.filePath(QStringLiteral("real"))));
    paths << QStringLiteral("Settings/Dev Lifetime Run.json");
    // The loop uses EXPECT, so a mismatch does not leave the test before the working directory is
    // restored.
    for (const QString& path : paths)
        EXPECT_EQ(PathKey::of(path), key) << path.toStdString();
    // The working directory belongs to the whole process, so later tests would inherit it. Windows
    // also refuses to delete a directory that is still current, which would defeat the clean-up by
    // QTemporaryDir.
    QDir::setCurrent(cwd);
    // A file that does not exist has an empty key, so two missing files must not be taken for the
    // same one.
    EXPECT_TRUE(PathKey::of(dir.filePath(QStringLiteral("none.json"))).isEmpty());
}

TEST(PathKey, WindowsNamesMeetWhateverTheirCaseAndSeparators) {
    struct Case {
        QString a;
        QString b;
        bool same;
    };
    // The umlauts show that folding reaches beyond ASCII letters, and the last two rows that a
    // different name or drive still counts.
    const QVector<Case> cases{
        {QStringLiteral("C:/Data/OLED/Settings/Run.json"),
         QStringLiteral("c:\\data\\oled\\SETTINGS\\run.JSON"), true},
        {QStringLiteral("//server/share/Run.json"), QStringLiteral("\\\\SERVER\\Share\\run.json"), true},
        {QStringLiteral("C:/Daten/Öl Ä.json"), QStringLiteral("C:/DATEN/öl ä.json"), true},
        {QStringLiteral("C:/Data/Run.json"), QStringLiteral("C:/Data/Run (2).json"), false},
        {QStringLiteral("C:/Data/Run.json"), QStringLiteral("D:/Data/Run.json"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathKey::foldedForWindows(c.a) == PathKey::foldedForWindows(c.b), c.same)
            << c.a.toStdString() << " / " << c.b.toStdString();
}

} // namespace
