// The cashier's two changes of the price list from the sale screen, through
// the record editor on STOKI.TLK: the price of the current line's item (F8,
// the menu word CHANGESTOCKPRICE), after which the line is entered again at
// the new price; and a new stock item (F9, CREATENEWSTOCK).
#pragma once

#include <string>

namespace orvel::admin {

// text not empty: the price change (the text is the input line's code, or "1";
// with basket lines the current line's code is taken instead); empty: a new
// stock item. Without the operator's price-change permission a price change
// only tells so ("Няма разрешение за промяна на цени").
//
// A changed price: the item is marked active today, event "33" is logged, and
// the current line is removed and entered again with its quantity (not on an
// invoice over earlier receipts, whose lines keep their price: the refusal of
// mainwindow::LinesFixed is shown instead). A new item
// added while the stock table is in use on the sale screen: the table is
// opened again (so its new last record is seen), event "34" is logged and the
// stock list is reloaded. The basket's view state is the same afterwards.
void ChangeStockPriceOrCreate(const std::string& text);

}  // namespace orvel::admin
