/*
 * Maps a register kind to two parallel comma-separated texts, the column widths and the column
 * titles. Entry n of one describes the same column as entry n of the other, so a column changes in
 * both functions together. The widths also fix the record length, which is their plain sum: 20 + 5
 * + 12 = 37 for kind 300.
 */
#include "data/register_layouts.h"

#include "data/schema.h"
#include "platform/text.h"

namespace orvel::data {

std::string RegisterWidths(int32_t kind) {
  switch (kind) {
    case sales_register::kKind: return "21,10,24,10,8,4,8,14,14,14,14,12,10,10,8,6,27,10";
    case payments_register::kKind: return "21,10,10,10,14,10,4,14,14,4,8";
    case items_register::kKind: return "21,10,7,43,14,14,14,4,14,14,10";
    // Matches the next kind except for one extra column, the 8 wide "н.фу" at 15, which moves the
    // operator code to column 16; there it is column 15.
    case storno_register::kKind: return "21,10,7,43,14,14,14,4,14,14,10,8,10,8,8,4";
    case annulled_register::kKind: return "21,10,7,43,14,14,14,4,14,14,10,8,10,8,4";
    case service_register::kKind: return "10,10,8,14,6,27,10,8,10";
    case event_register::kKind: return "11,9,5,25,5,7,21";
    case cash_register::kKind: return "20,5,12";
    case orders_register::kKind: return "21,10,8,5,20,7,43,12,12,3,10,14,8,4,15";
    case invoice_register::kKind: return "12,10,10,21,8,4,4,25,12,25";
    default: return {};
  }
}

std::string RegisterTitles(int32_t kind) {
  switch (kind) {
    case sales_register::kKind:
      return "УНП, н.продажба, то.к име, дата1, час1, рм, оп.,сделка, отстъпка, ддс, дължима, "
             "ф.номер, ф.дата,дата2, час2, кл.код, клиент идентификатор, кл.част/м"_cp;
    case payments_register::kKind:
      return "УНП фу_оп_бон, продажба.н,дата1, дата2, дължима, дата.пл., оп.к, платена без дд, "
             "ддс, пл.в,фу_пла"_cp;
    case items_register::kKind:
      return "УНП, продажба.н,шифър, стока, колич., ед.цена, отстъпка, ддс%, ддс лв, ст-ст, "
             "част/кл"_cp;
    // Titles may be longer than their column: "оп.код" has 6 characters for a width of 4 and is
    // stored as "оп.к".
    case storno_register::kKind:
      return "УНП, продажба.н,шифър, стока, колич., ед.цена, отстъпка, ддс%, ддс лв, ст-ст, "
             "дата_пр, час_пр, дата_ст, час_ст, н.фу, оп.код"_cp;
    case annulled_register::kKind:
      return "УНП, продажба.н,шифър, стока, колич., ед.цена, отстъпка, ддс%, ддс лв, ст-ст, "
             "дата_пр, час_пр, дата_ану, час_ану, оп.код"_cp;
    case service_register::kKind:
      return "н.фу, н.бон, оп.код, сума, кл.код, клиент идентификатор, дата1, час1, част/м"_cp;
    case event_register::kKind: return "дата,час,оп,име,дей,т.ред,таблица/описание"_cp;
    // Only commas divide titles, so "дата час" names a single column, 20 wide.
    case cash_register::kKind: return "дата час,оп,в брой"_cp;
    case orders_register::kKind:
      return "унп,дата,час,кк,клиент,код,описание,колич,цена,пл.,нотация,баркод,отс,оп,файл"_cp;
    case invoice_register::kKind:
      return "ф.номер, ф.дата, продажба.н, унп, сума, пл., кл., клиент, към ф-ра, какъв док."_cp;
    default: return {};
  }
}

}  // namespace orvel::data
