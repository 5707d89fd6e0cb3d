// The A4 page's files inside INVOICEDATA and their built-in forms.
#pragma once

#include <string>
#include <vector>

namespace orvel::documents {

// The name of a file in INVOICEDATA ("INVOICEDATA\INVSAMPLE.TXT").
std::string A4FileName(const std::string& name);
// A plain file name that stays inside INVOICEDATA: not empty, no folder
// separator, no drive colon, no "..", and none of the parameter file, the
// template, the filled addition or the page (in any case).
bool IsPlainA4FileName(const std::string& name);

// The lines of the built-in parameter file, template and addition.
std::vector<std::string> DefaultParameterLines();
std::vector<std::string> DefaultTemplateLines();
std::vector<std::string> DefaultAdditionLines();

}  // namespace orvel::documents
