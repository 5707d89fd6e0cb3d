// The texts above the basket (document, part and group, payment, client) and
// the key-help lines of HMemo below it. The label and help members of TForm1
// are in labels.cpp.
#pragma once

#include <string>

#include "platform/ui/controls.h"

namespace orvel::mainwindow {

// The document text ("последен " or "текущ:" and the document number, " УНП:"
// and the УНП, " пр.н: S" and the credit number for a credit client, the
// document kind in front of a document that is no open sale), the part text
// ("мп." and the document-number key, then the tax group label when the group
// is not the entry default) and the payment text (the payment kind and its
// parts unless cash, or the document being reversed). Empty while nobody is
// logged in.
void BuildStatusTexts(std::string& documentText, std::string& partText, std::string& paymentText);

// Form1's ShowStateHelp; the main window installs it as DialogHook.
void RefreshStateHelp();

// The browser's help lines: the shown register view's description from
// OPIS.TLK and "---", then the printer settings' three lines in InputState 31,
// else " F1 - скрий / покажи този прозорец" and " . изход".
void ShowBrowserHelp(platform::ui::Memo& memo);

// Appends one line to the memo.
void AddHelpLine(platform::ui::Memo& memo, const std::string& text);

}  // namespace orvel::mainwindow
