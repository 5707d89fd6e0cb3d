#include "documents/a4_document.h"

#include "documents/document_state.h"
#include "documents/save_dialog.h"
#include "mainwindow/basket.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace orvel::documents {

int64_t InvoiceDocNumber = 0;
int32_t DocReceiptNumber = 0;
std::string DocSaleNumberText;
uint8_t RecreatedDocumentFlag = 0;
std::string InvoiceRefText;
uint8_t StampFlag = 0;
std::array<std::string, 5> A4Parameters;

void ClearA4Values() {
  InvoiceDocNumber = 0;
  DocReceiptNumber = 0;
  DocSaleNumberText.clear();
  RecreatedDocumentFlag = 0;
  InvoiceRefText.clear();
  StampFlag = 0;
  for (std::string& p : A4Parameters) p.clear();
}

A4Input A4InputFromCurrentSale() {
  A4Input input;
  input.Document = data::CurrentDocument;
  input.Client = data::CurrentClient;
  input.Receipt = ReceiptDocumentFlag != 0;
  mainwindow::InvoiceGoodsRow row;
  while (mainwindow::FillInvoiceGoodsRow(row))
    input.Goods.push_back({row.Number, row.Code, row.Name, row.Department, row.Unit, row.Quantity, row.UnitPrice,
                           row.Value, row.Discount});
  input.StornoSourceKey = StornoSourceKey;
  input.StornoSourceDate = StornoSourceDate;
  input.StornoSourceNumber = StornoSourceNumber;
  input.StornoSourceUNP = StornoSourceUNP;
  input.VatRate = mainwindow::VatRate;
  return input;
}

// The folder and files are made by the page's production; until it is built
// whole only the folder is made.
std::string EnsureA4Files() {
  platform::make_dir(kInvoiceDataFolder);
  return std::string();
}

std::string ProduceA4Document(const A4Input&) {
  return "A4";
}

void RemoveA4Page() {}

}  // namespace orvel::documents
