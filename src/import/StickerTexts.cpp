// The sticker-text matching, with the answers, the calls that can fail and the clipboard of the
// desk's row-by-row search, at the cost of one pass over the tables it reads.
//
// The row-by-row search: for every data row, ask the table count, then read and copy the first
// cell of table 1, 2, ... until one contains the row's trimmed article. So a row reads the tables up
// to its match, or all of them; the tables read in all are those up to the furthest any row
// needs; a failing read ends the step at the first row that needs that table; and the clipboard
// ends with the last table examined. Here each of those tables is read once, every article's
// first table is found in one pass (FirstContainingText), and the rows are then filled in order.
#include "import/FirstContainingText.h"
#include "import/ImportChain.h"
#include "settings/SettingValue.h"
#include "table/Columns.h"
#include "table/WorkingTable.h"
#include <exception>
#include <vector>

namespace tavrel::import {

void ImportChain::fillStickerTexts() {
    table::WorkingTable& t = *s_.table;
    const int rows = t.rows();
    if (rows <= 1)
        return; // no row asks the document anything
    office::WordDocument& doc = stickerDocument();
    const int tableCount = doc.tableCount();

    QStringList articles;
    bool readsEveryTable = false; // a row whose article no table holds examines every table
    for (int r = 1; r < rows; ++r) {
        articles << settings::trimControls(t.cell(table::Article, r));
        readsEveryTable = readsEveryTable || articles.back().isEmpty();
    }
    FirstContainingText first(articles);
    std::vector<QString> texts;     // first cells of tables 1, 2, ...
    std::exception_ptr readFailure; // the read of table texts.size() + 1 failed
    for (int j = 1; j <= tableCount; ++j) {
        if (!readsEveryTable && first.allFound())
            break; // no row reads further
        try {
            texts.push_back(doc.cellText(j, 1, 1));
        } catch (...) {
            readFailure = std::current_exception();
            break;
        }
        first.feed(texts.back());
    }

    int onClipboard = 0;
    const auto copy = [&](int table) {
        if (table >= 1 && table != onClipboard) {
            doc.copyCell(table, 1, 1);
            onClipboard = table;
        }
    };
    copy(texts.empty() ? 0 : 1); // the first row's first copy, where a failing copy shows
    int lastExamined = 0;
    for (int r = 1; r < rows; ++r) {
        const int match = first.firstTextOf(articles[r - 1]);
        if (match == 0 && readFailure) {
            copy(int(texts.size())); // the row had examined every table before the failing one
            std::rethrow_exception(readFailure);
        }
        lastExamined = match > 0 ? match : tableCount;
        if (match > 0) {
            t.setCell(table::StickerText, r, texts[size_t(match - 1)]);
            setProgress(progress_ + 1);
        }
    }
    copy(lastExamined);
}

} // namespace tavrel::import
