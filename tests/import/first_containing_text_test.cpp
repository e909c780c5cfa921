// The one-pass matcher behind the sticker texts gives what QString::contains gives.
#include "import/FirstContainingText.h"
#include <QRandomGenerator>
#include <gtest/gtest.h>

using tavrel::import::FirstContainingText;

namespace {

int naiveFirst(const QString& article, const QStringList& texts) {
    if (article.isEmpty())
        return 0;
    for (int j = 0; j < texts.size(); ++j)
        if (texts[j].contains(article, Qt::CaseSensitive))
            return j + 1;
    return 0;
}

} // namespace

TEST(FirstContainingText, OverlapsPrefixesSuffixesAndRepeats) {
    const QStringList texts = {"xx1234yy", "aaab", "abab", "Арт. ЛФ--77", "😀x", "he said she"};
    const QStringList articles = {"123", "1234", "234", "aab",  "aaab", "ab",  "bab", "ba", "--",   "Ф-",
                                  "😀",   "x",    "she", "said", "he",   "e s", "",    "ab", "1234", "zz"};
    FirstContainingText first(articles);
    for (const QString& t : texts)
        first.feed(t);
    for (const QString& a : articles)
        EXPECT_EQ(first.firstTextOf(a), naiveFirst(a, texts)) << a.toStdString();
    EXPECT_EQ(first.firstTextOf(QStringLiteral("not asked")), 0);
    EXPECT_FALSE(first.allFound()); // "zz"
}

TEST(FirstContainingText, AllFoundOnceEveryArticleHasItsText) {
    FirstContainingText first({"ab", "b", "", "ab"});
    EXPECT_FALSE(first.allFound());
    first.feed(QStringLiteral("xb"));
    EXPECT_FALSE(first.allFound());
    first.feed(QStringLiteral("ab"));
    EXPECT_TRUE(first.allFound());
    EXPECT_EQ(first.firstTextOf(QStringLiteral("b")), 1);
    EXPECT_EQ(first.firstTextOf(QStringLiteral("ab")), 2);
}

TEST(FirstContainingText, RandomArticlesAndTextsAgreeWithContains) {
    QRandomGenerator rng(4242);
    const QString alphabet = QStringLiteral("abAБ-");
    const auto text = [&](int maxLength) {
        QString s;
        for (int i = int(rng.bounded(maxLength + 1)); i > 0; --i)
            s += alphabet[int(rng.bounded(int(alphabet.size())))];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        QStringList articles, texts;
        for (int i = int(rng.bounded(12)); i > 0; --i)
            articles << text(5);
        for (int i = int(rng.bounded(10)); i > 0; --i)
            texts << text(14);
        FirstContainingText first(articles);
        for (const QString& t : texts)
            first.feed(t);
        for (const QString& a : articles)
            ASSERT_EQ(first.firstTextOf(a), naiveFirst(a, texts))
                << "round " << round << " article " << a.toStdString();
    }
}
