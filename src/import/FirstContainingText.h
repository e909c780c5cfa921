#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

namespace tavrel::import {

// For a set of articles, the first of a series of texts that contains each one: exact
// characters, letter case significant, as QString::contains with Qt::CaseSensitive; an empty
// article is in no text. The texts are fed one after another, numbered from 1. One pass over
// the texts serves every article (Aho-Corasick), so the cost grows with the length of the texts
// and articles, not with their product.
class FirstContainingText {
  public:
    explicit FirstContainingText(const QStringList& articles);

    // Feeds the next text.
    void feed(const QString& text);
    // The number of the first text fed that contains the article; 0 when none does yet.
    int firstTextOf(const QString& article) const;
    // True when every article has been found.
    bool allFound() const { return unfound_ == 0; }

  private:
    int child(int node, char16_t c) const;
    int step(int node, char16_t c) const;
    // The nearest terminal at or after `node` in its chain whose article is still unfound.
    int unfoundFrom(int node);

    std::unordered_map<quint64, int> edges_; // (node << 16 | character) -> child
    std::vector<int> fail_;                  // longest proper suffix that is a trie node
    std::vector<int> article_;               // the article ending at a node, or -1
    std::vector<int> nextTerminal_;          // next terminal down the suffix chain, or -1
    QHash<QString, int> articleIds_;
    std::vector<int> firstText_; // by article id; 0: not found yet
    int unfound_ = 0;
    int fed_ = 0;
};

} // namespace tavrel::import
