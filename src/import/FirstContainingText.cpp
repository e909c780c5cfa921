#include "import/FirstContainingText.h"
#include <deque>

namespace tavrel::import {
namespace {
quint64 edgeKey(int node, char16_t c) {
    return (quint64(quint32(node)) << 16) | c;
}
} // namespace

FirstContainingText::FirstContainingText(const QStringList& articles) {
    std::vector<int> parent{0};
    std::vector<char16_t> via{0};
    std::vector<std::vector<int>> children(1);
    article_.push_back(-1);
    for (const QString& a : articles) {
        if (a.isEmpty() || articleIds_.contains(a))
            continue;
        int node = 0;
        for (QChar qc : a) {
            const char16_t c = qc.unicode();
            int next = child(node, c);
            if (next < 0) {
                next = int(article_.size());
                edges_.emplace(edgeKey(node, c), next);
                parent.push_back(node);
                via.push_back(c);
                children.emplace_back();
                children[size_t(node)].push_back(next);
                article_.push_back(-1);
            }
            node = next;
        }
        const int id = int(firstText_.size());
        articleIds_.insert(a, id);
        article_[size_t(node)] = id;
        firstText_.push_back(0);
    }
    unfound_ = int(firstText_.size());

    // Suffix links breadth first, each from its parent's, which is shallower and so known.
    fail_.assign(article_.size(), 0);
    nextTerminal_.assign(article_.size(), -1);
    std::deque<int> queue(children[0].begin(), children[0].end());
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        const int p = parent[size_t(node)];
        const int f = p == 0 ? 0 : step(fail_[size_t(p)], via[size_t(node)]);
        fail_[size_t(node)] = f;
        nextTerminal_[size_t(node)] = article_[size_t(f)] >= 0 ? f : nextTerminal_[size_t(f)];
        queue.insert(queue.end(), children[size_t(node)].begin(), children[size_t(node)].end());
    }
}

int FirstContainingText::child(int node, char16_t c) const {
    const auto found = edges_.find(edgeKey(node, c));
    return found == edges_.end() ? -1 : found->second;
}

int FirstContainingText::step(int node, char16_t c) const {
    for (;;) {
        const int next = child(node, c);
        if (next >= 0)
            return next;
        if (node == 0)
            return 0;
        node = fail_[size_t(node)];
    }
}

int FirstContainingText::unfoundFrom(int node) {
    int found = node;
    while (found >= 0 && firstText_[size_t(article_[size_t(found)])] != 0)
        found = nextTerminal_[size_t(found)];
    // Found articles are never looked at again: their chain now skips them.
    while (node >= 0 && node != found) {
        const int next = nextTerminal_[size_t(node)];
        nextTerminal_[size_t(node)] = found;
        node = next;
    }
    return found;
}

void FirstContainingText::feed(const QString& text) {
    ++fed_;
    int state = 0;
    for (qsizetype i = 0; i < text.size() && unfound_ > 0; ++i) {
        state = step(state, text[i].unicode());
        const int first = article_[size_t(state)] >= 0 ? state : nextTerminal_[size_t(state)];
        for (int t = unfoundFrom(first); t >= 0; t = unfoundFrom(nextTerminal_[size_t(t)])) {
            firstText_[size_t(article_[size_t(t)])] = fed_;
            --unfound_;
        }
    }
}

int FirstContainingText::firstTextOf(const QString& article) const {
    const auto id = articleIds_.constFind(article);
    return id == articleIds_.constEnd() ? 0 : firstText_[size_t(*id)];
}

} // namespace tavrel::import
