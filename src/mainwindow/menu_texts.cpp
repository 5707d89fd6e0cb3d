// The built-in menu-definition texts (see menu_definitions.h for the language).
#include "mainwindow/menu_definitions.h"

#include "platform/text.h"

namespace orvel::mainwindow {

// Defines the four built-in menu texts as constant strings: the main menu and three shorter lists
// for the popup, stock and invoice menus. A row holds a title, its position in parentheses and
// mostly a command, with an optional number and CTRL, SHIFT or ALT after the semicolon. In this
// text a third position number of 0 heads a submenu, and a row without a title ends a level:
// (1,16,0) heads the sorts (1,16,1) to (1,16,5), and (1,16,6) closes them. Separators take a
// position too, so an item put in the middle shifts all rows after it, the closing one included.
const std::string AdminMenuText = R"MNU(menu -

menu Регистри (1)
menu Период (1,1) SETPERIOD; 114
menu - (1,2);
menu Продажби _1_ (1,3) LOADR1;
menu Плащания _2_ (1,4) LOADR2;
menu Детайли _3_ (1,5) LOADR3;
menu Сторнирани _4_ (1,6) LOADR4;
menu Анулирани _5_ (1,7) LOADR5;
menu - (1,8);
menu Фактури (1,9) LOADR601;
menu Служебен внос/износ (1,10) LOADR101;
menu Сборове _102_ (1,11) LOADR102;
menu Лог (1,12) LOADR200;
menu Приключвания (1,13) LOADR300;
menu Поръчани отвън документи (1,14) LOADR301;
menu - (1,15);
menu Продадени стоки (1,16,0)
menu По шифър (1,16,1) SORTCURRENT1;
menu По име (1,16,2) SORTCURRENT2;
menu По количество (1,16,3) SORTCURRENT3;
menu По стойност (1,16,4) SORTCURRENT4;
menu По цена (1,16,5) SORTCURRENT5;
menu (1,16,6)
menu - (1,17);
menu Отвори свободно (1,18) LOAD;
menu Фискално устройство (1,19) SETFU;
menu Изход (1,20) EXIT; 88 , ALT
menu (1,21)

menu Номенклатури (2)
menu Действия/Операции (2,1) LOADF_OPERATIONS;
menu Видове плащания (2,2) LOADF_VIDOVEPLASHTANE;
menu Търговски обекти (2,3) LOADF_TARGOVSKI_OBEKTI;
menu Работни места (2,4) LOADF_RABOTNI_MESTA;
menu Оператори (2,5) LOADF_OPERATORS;
menu Роли (2,6) LOADF_ROLES;
menu - (2,7);
menu Стоки (2,8) LOADF_STOKI;
menu Клиенти (2,9) LOADF_KLIENTI;
menu - (2,10);
menu Мерки (2,11) LOADF_MERKI;
menu Групи стоки А..Я (2,12) LOADF_GRUPI;
menu (2,13)

menu Настройки (3)
menu Таблица настройки (3,1) LOADF_NASTROIKI;
menu Операторски пълномощия (3,2) LOADF_OPERSETTINGS;
menu Входни ключове (3,3) LOADF_ENTRYKEYS;
menu Принтер (3,4) LOADF_PRINTER;
menu Списък поддържани принтери (3,5) LOADF_FPDEVICES;
menu Опис на таблиците (3,6) LOADF_TABLELIST;
menu Статус на таблиците (3,7) TABLESTATE1;
menu Статус на операторите (3,8) LOADF_OPERSTATE;
menu Броячи на документи (3,9) LOADF_DOKUMENTI_OPIS;
menu (3,10)

menu Износ (4)
menu Копирай клетката в клипборда (4,1) COPYCELL; 67, CTRL
menu Копирай таблицата в клипборда (4,2,0)
menu Цялата таблица (4,2,1) COPYALLTABLE;
menu Само съдържанието (4,2,2) COPYCONTAINS;
menu (4,2,3)
menu Износ в текстов/CSV файл (4,3,0)
menu Цялата таблица (4,3,1) EXPORTALLTABLE;
menu Само съдържанието (4,3,2) EXPORTCONTAINS;
menu (4,3,3)
menu Износ в Tilk таблица (4,4) EXPORTTILK;
menu - (4,5);
menu Износ на всички /CSV/ (4,6) EXPORTALLTABLES1;
menu Износ всички-първични /CSV/ (4,7) EXPORTALLTABLES2;
menu Износ счетоводни цели (4,8) EXPORTREGCOMPLECT;
menu (4,9)

menu Търсене (5)
menu Търси·дума /надолу/ (5,1) SEARCH; 115
menu Търси·следваща (5,2) SEARCHNEXT; 116
menu Направи изаадка (5,3,0)
menu по текущата клетка (5,3,1) MASKEXTRACT1;
menu по търсената дума (5,3,2) MASKEXTRACT2;
menu (5,3,3)
menu (5,4)

menu Помощ (6)
menu Ръководство (6,1) HELP; 112, SHIFT
menu Включи/изключи помощен прозорец (6,2) TOGGLEHELP; 112;
menu - (6,3);
menu Версия (6,4) VERSION;
menu (6,5)
menu (7,0)
)MNU"_cp;

// Positions here have one or two numbers, as the rows have no leading "menu" word and no closing
// rows. Most commands are those of the main menu, such as COPYCELL and EXPORTTILK, so a command
// renamed there has to be renamed here as well.
const std::string PopupMenuText = R"MNU(Копирай тази клетка в клипборда (1) COPYCELL; 67, CTRL
- (2);
Копирай таблицата в клипборда (3,0)
Цялата таблица (3,1) COPYALLTABLE;
Само съдържанието (3,2) COPYCONTAINS;
- (4);
Износ (5,0)
Цялата таблица в текстов файл (5,1) EXPORTALLTABLE;
Само съдържанието в текстов файл (5,2) EXPORTCONTAINS;
Като Tilk - таблица (5,3) EXPORTTILK;
- (6);
Направи извадка по тази клетка (7) MASKEXTRACT1;
Сортирай по тази колона (8) SORTCURRENT0;
)MNU"_cp;

// The raw string ends only at its MNU delimiter, so the quotes around the slash and the
// parentheses need no escapes.
const std::string StockMenuText = R"MNU(Отвори списък стоки "/" (1) OPENSTOCKBOX; 47
Промени цената на текущата стока (2) CHANGESTOCKPRICE; 119
Създай нова стокова позиция (3) CREATENEWSTOCK; 120
)MNU"_cp;

// Like the other three, this is a const at namespace scope, which stays local to this file unless
// the included header declares it extern.
const std::string InvoiceMenuText = R"MNU(Документ върху издадени бонове (1) OPENINVBOX;
Кредитно известие към продажба (2) CREDITNOTE;
)MNU"_cp;

}  // namespace orvel::mainwindow
