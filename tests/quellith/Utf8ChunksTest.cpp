/*
 * Checks how text is pieced together from byte chunks: a character cut at a chunk border waits for
 * the next append, and bytes that are not UTF-8 are refused.
 */
#include <gtest/gtest.h>

#include "quellith/Utf8Chunks.h"

using quellith::Utf8Chunks;

TEST(Utf8Chunks, CarriesACharacterSplitBetweenChunks) {
    Utf8Chunks chunks;
    const QByteArray euro = "\xe2\x82\xac";
    ASSERT_TRUE(chunks.append("a" + euro.left(1)));
    EXPECT_TRUE(chunks.hasPending());
    ASSERT_TRUE(chunks.append(euro.mid(1) + "b"));
    EXPECT_FALSE(chunks.hasPending());
    EXPECT_EQ(chunks.text(), QString::fromUtf8("a\xe2\x82\xac"
                                               "b"));
    // Counts bytes, not characters: 1 + 3 + 1.
    EXPECT_EQ(chunks.byteCount(), 5);
}

TEST(Utf8Chunks, RefusesWhatStrictUtf8Refuses) {
    for (const QByteArray& bad :
         {QByteArray("\xff"), QByteArray("\xc0\x80"), QByteArray("\xed\xa0\x80"),
          QByteArray("\xf4\x90\x80\x80"), QByteArray("ab\x80"), QByteArray("\xe2\x28\xa1")}) {
        Utf8Chunks chunks;
        ASSERT_TRUE(chunks.append("ok"));
        EXPECT_FALSE(chunks.append(bad)) << bad.toHex().constData();
        // A refused chunk adds nothing, not even the valid start of "ab\x80".
        EXPECT_EQ(chunks.text(), "ok");
    }
}
