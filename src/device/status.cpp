/*
 * Turns raw status bytes into flags and derives from them the dialog texts, the general error, the
 * open receipt level and the paper state. Data goes from DeviceStatusBytes through a decoder into
 * DatecsFlags or TremolFlags; the summaries read these arrays, while the text builders decode into
 * a copy. FillStatusRoutines puts the same helpers into the routines table of a family, so the
 * table and the free functions follow the same rules. The text tables address flags by index and
 * therefore depend on the formula in decode_bits.
 */
#include "device/status.h"

#include "data/settings.h"
#include "device/command_support.h"
#include "device/families.h"
#include "device/status_dialog.h"
#include "platform/text.h"
#include "platform/ui/dialogs.h"

namespace orvel::device {

namespace {

// Stores each listed bit of one status byte as 0 or 1. With b = 2 and k = 3 the index is 8*2 + 7 -
// 3 = 20, the open fiscal receipt; bit 0 of the same byte goes to 23. The index is not checked
// against N, so callers may list only bits that fit: byte 5, bit 0 gives 47, within the 49 DATECS
// flags.
template <std::size_t N>
void decode_bits(uint8_t byte, int b, std::initializer_list<int> bits, std::array<uint8_t, N>& flags) {
  for (int k : bits) flags[static_cast<std::size_t>(8 * b + 7 - k)] = (byte >> k) & 1;
}

// DATECS-style texts in the order they are listed; the DAISY-only ones are
// handled where they fall in the order.
enum class Extra { kNone, kDaisyPrintNotAllowed, kDaisyTerminal, kDaisyError };
// One row of the DATECS-style list: error chooses the list the text goes to, extra says when the
// row applies. The two digits at the start of a text are byte and bit, so "23" is byte 2, bit 3,
// which is flag 20. The rows "77" and "128" stand outside this scheme.
struct DatecsText {
  int flag;
  bool error;
  Extra extra;
  std::string text;
};

// Built on the first call and shared from then on. Row order is display order. The last row has
// flag -1 because it belongs to no flag; only kDaisyError may be used with it, as the other kinds
// index the array with the number.
const std::vector<DatecsText>& datecs_texts() {
  static const std::vector<DatecsText> texts = {
      {1, true, Extra::kNone, "06 Капакът на ФП е отворен"_cp},
      {2, true, Extra::kNone, "05 Обща грешка"_cp},
      {3, true, Extra::kNone, "04 Грешка в механизма"_cp},
      {5, false, Extra::kNone, "03 Дата и час не са сверени"_cp},
      {6, true, Extra::kNone, "01 Невалидна команда"_cp},
      {7, true, Extra::kNone, "00 Грешка в синтаксиса"_cp},
      {9, true, Extra::kNone, "16 Данъчният терминал не отговаря"_cp},
      {12, true, Extra::kNone, "13 Слаба батерия - часовник"_cp},
      {14, true, Extra::kNone, "11 Недопустима операция във Фискален режим"_cp},
      {15, true, Extra::kNone, "10 Препълване на сбор"_cp},
      {17, false, Extra::kDaisyPrintNotAllowed, "26 Не е разрешен печат на документи"_cp},
      {18, false, Extra::kNone, "25 Отворен е нефискален бон"_cp},
      {20, false, Extra::kNone, "23 Отворен е фискален бон"_cp},
      {21, true, Extra::kNone, "22 Свършила е паметта в контролната лента"_cp},
      {23, true, Extra::kNone, "20 Свършила е хартията"_cp},
      {33, true, Extra::kNone, "46 Прегряване на главата"_cp},
      {34, true, Extra::kNone, "45 Грешка във фискалния статус"_cp},
      {35, false, Extra::kNone, "44 Фискалната памет е пълна"_cp},
      {38, true, Extra::kDaisyTerminal, "41 Проблем в данъчния терминал"_cp},
      {45, false, Extra::kNone, "52 Последният фискален запис е неуспешен"_cp},
      {47, false, Extra::kNone, "50 Фискалната памет е в режим ReadOnly"_cp},
      {48, true, Extra::kNone, "77 Принтерът не отговаря"_cp},
      {-1, true, Extra::kDaisyError, "128 ДейзиГрешка"_cp},
  };
  return texts;
}

// A row without an error mark, since these texts are not split into two lists. The leading digits
// are again byte and bit: "21" is byte 2, bit 1, so flag 8*2 + 7 - 1 = 22. The rows "77" and "99"
// are flags 56 and 57, which no status byte fills.
struct TremolText {
  int flag;
  std::string text;
};

// The order here is the order shown, which is not the order of the indices. A decoded flag without
// a row is not listed: flag 51, paper near its end, affects only ComPaperState.
const std::vector<TremolText>& tremol_texts() {
  static const std::vector<TremolText> texts = {
      {1, "06 хардуерна грешка в часовника"_cp},
      {2, "05 грешка в оперативната памет RAM"_cp},
      {3, "04 некоректна дата"_cp},
      {4, "03 несверен часовник"_cp},
      {5, "02 прегрят принтер"_cp},
      {6, "01 имало е прекъсване на захранването при отворен фиск. бон"_cp},
      {15, "10 липсва хартия"_cp},
      {14, "11 препълване в натрупванията на отчетите"_cp},
      {13, "12 ненулев отчет"_cp},
      {12, "13 ненулев дневен отчет"_cp},
      {11, "14 ненулев артикулен отчет"_cp},
      {10, "15 ненулев операторски отчет"_cp},
      {9, "16 не е отпечатан дубликат"_cp},
      {23, "20 отворен служебен бон"_cp},
      {22, "21 отворен фискален бон"_cp},
      {21, "22 стандартен касов бон"_cp},
      {20, "23 с ДДС в бона"_cp},
      {19, "24 бона е фактура"_cp},
      {17, "26 препълнен КЛЕН"_cp},
      {31, "30 липсва ФП"_cp},
      {30, "31 грешка във ФП"_cp},
      {29, "32 пълна ФП"_cp},
      {28, "33 остават 50 или по-малко свободни записи във ФП"_cp},
      {27, "34 формат на числата: дробни = 1, цели = 0"_cp},
      {26, "35 фискализиран"_cp},
      {25, "36 зададени индивидуален номер на ФПр и номер на ФП"_cp},
      {39, "40 автоматично отрязване на бона"_cp},
      {38, "41 прозрачен дисплей"_cp},
      {35, "44 автоматично отваряне на чекмедже"_cp},
      {34, "45 с печат на лого в бона"_cp},
      {47, "50 грешна СИМ карта"_cp},
      {46, "51 блокировка няма МО"_cp},
      {45, "52 ДТ не е получил задача"_cp},
      {42, "55 грешен КЛЕН"_cp},
      {41, "56 ФУ е дерегистрирано"_cp},
      {55, "60 липсва SIM карта"_cp},
      {54, "61 липсва ДТ ( модем )"_cp},
      {56, "77 Принтерът не отговаря"_cp},
      {57, "99 Грешка в квитанцията"_cp},
  };
  return texts;
}

// The order of the tests is the ranking. With DATECS flags 20 and 18 both set, level goes from 1
// to 3 and the non-fiscal receipt is reported.
int32_t open_document_level(bool tremol) {
  int32_t level = 0;
  if (tremol) {
    if (TremolFlags[kTremolFiscalOpen]) level = 1;
    if (TremolFlags[kTremolServiceOpen]) level = 3;
  } else {
    if (DatecsFlags[kDatecsFiscalOpen]) level = 1;
    if (DatecsFlags[kDatecsFiscalModeOpen]) level = 2;
    if (DatecsFlags[kDatecsNonFiscalOpen]) level = 3;
  }
  return level;
}

int32_t paper_state(bool tremol) {
  const bool out = tremol ? TremolFlags[kTremolPaperOut] : DatecsFlags[kDatecsPaperOut];
  const bool near_end = tremol ? TremolFlags[kTremolPaperNearEnd] : DatecsFlags[kDatecsPaperNearEnd];
  // Paper out is the graver state: it wins over near end.
  if (out) return 2;
  return near_end ? 1 : 0;
}

// Both global arrays are passed, but only the one of the family's kind is written; the other keeps
// its values.
void decode_current(const Family& family) { DecodeStatus(DeviceStatusBytes, DatecsFlags, TremolFlags, family); }

// Refreshes the status bytes when the family has a registered ComGetStatus. Without one, the bytes
// already held are decoded again, so the result describes the last known status.
int32_t status_level(const Family& family) {
  const DeviceRoutines* r = FindDeviceRoutines(family.name);
  if (r && r->ComGetStatus) r->ComGetStatus(1, DeviceStatusBytes);
  decode_current(family);
  return open_document_level(family.tremol);
}

}  // namespace

// Bits left out keep the old value of their flag. With daisy_status these are flags 25 to 31 from
// byte 3 and flags 42, 45 and 46 from byte 5.
void DecodeDatecsStatus(const StatusBytes& bytes, DatecsFlagArray& flags, const Family& family) {
  const bool daisy = family.daisy_status;
  for (int b : {0, 1, 2, 4}) decode_bits(bytes[b], b, {0, 1, 2, 3, 4, 5, 6}, flags);
  if (!daisy) decode_bits(bytes[3], 3, {0, 1, 2, 3, 4, 5, 6}, flags);
  decode_bits(bytes[5], 5, {4, 3, 0}, flags);
  if (!daisy) decode_bits(bytes[5], 5, {5, 2, 1}, flags);
}

// The gaps in the lists leave flags 33, 36, 43 and 44 as they were. The highest index written is
// 8*6 + 7 - 0 = 55.
void DecodeTremolStatus(const StatusBytes& bytes, TremolFlagArray& flags) {
  for (int b : {0, 1, 2, 3}) decode_bits(bytes[b], b, {0, 1, 2, 3, 4, 5, 6}, flags);
  decode_bits(bytes[4], 4, {0, 1, 2, 4, 5}, flags);
  decode_bits(bytes[5], 5, {0, 1, 2, 5, 6}, flags);
  decode_bits(bytes[6], 6, {0, 1, 2, 3, 4}, flags);
}

void DecodeStatus(const StatusBytes& bytes, DatecsFlagArray& datecs, TremolFlagArray& tremol,
                  const Family& family) {
  if (family.tremol)
    DecodeTremolStatus(bytes, tremol);
  else
    DecodeDatecsStatus(bytes, datecs, family);
}

void note_reply_status(const Family& family, bool accepted) {
  if (accepted && !family.tremol) DecodeDatecsStatus(DeviceStatusBytes, DatecsFlags, family);
  // Runs for a rejected reply too, so a no-response flag raised by the link still reaches the
  // dialog.
  refresh_status_dialog(family);
}

StatusTexts DatecsStatusTexts(const Family& family) {
  DatecsFlagArray flags = DatecsFlags;
  DecodeDatecsStatus(DeviceStatusBytes, flags, family);
  const bool daisy = family.daisy_status;
  StatusTexts out;
  for (const DatecsText& t : datecs_texts()) {
    bool shown = false;
    switch (t.extra) {
      case Extra::kNone: shown = flags[static_cast<std::size_t>(t.flag)] != 0; break;
      // The inverted case: the flag means that printing is allowed, so the text appears while it
      // is clear.
      case Extra::kDaisyPrintNotAllowed: shown = daisy && flags[static_cast<std::size_t>(t.flag)] == 0; break;
      case Extra::kDaisyTerminal: shown = daisy && flags[static_cast<std::size_t>(t.flag)] != 0; break;
      // Read from the byte itself, because the decoders skip bit 7. The text appears while that
      // bit is clear: 0x05 lists it, 0x85 does not.
      case Extra::kDaisyError: shown = daisy && (DeviceStatusBytes[3] & 0x80) == 0; break;
    }
    if (shown) (t.error ? out.errors : out.flags).push_back(t.text);
  }
  return out;
}

StatusTexts TremolStatusTexts() {
  // Starting from the live flags also brings in 56 and 57, which the decoder does not write.
  TremolFlagArray flags = TremolFlags;
  DecodeTremolStatus(DeviceStatusBytes, flags);
  StatusTexts out;
  for (const TremolText& t : tremol_texts())
    if (flags[static_cast<std::size_t>(t.flag)]) out.flags.push_back(t.text);
  return out;
}

StatusTexts status_texts_of(const Family& family) {
  return family.tremol ? TremolStatusTexts() : DatecsStatusTexts(family);
}

// A name without a family row gives null here; FP-2000 then supplies the DATECS-style rules
// without the DAISY exceptions.
StatusTexts CurrentStatusTexts() {
  const Family* f = current_family();
  return status_texts_of(f ? *f : family_row(FamilyId::kFp2000));
}

bool ComGeneralError() { return flags_show_error(CurrentFamily().tremol); }
int32_t OpenDocumentLevel() { return open_document_level(CurrentFamily().tremol); }
// Unlike OpenDocumentLevel, this may talk to the device, and it rewrites the flags that the other
// summaries read.
int32_t ComStatusLevel() {
  if (const Family* f = current_family()) return status_level(*f);
  // No routines to ask with: the status bytes as they are.
  DecodeDatecsStatus(DeviceStatusBytes, DatecsFlags, family_row(FamilyId::kFp2000));
  return open_document_level(false);
}
bool ComHasOpenDocument() { return OpenDocumentLevel() != 0; }
int32_t ComPaperState() { return paper_state(CurrentFamily().tremol); }

// Only informs: nothing is returned, so the caller goes on either way. The flag is taken as last
// decoded, without a new request to the device.
void CheckDaisyPrintAllowed() {
  const Family* f = current_family();
  if (f && f->daisy_status && data::EmulatorMode == 0 && DatecsFlags[kDatecsPrintAllowed] == 0)
    platform::ui::ShowMessage("Няма разрешение за печат на документи. Може би не е направен Дневен отчет?"_cp);
}

// Looks at the first character only and is case-sensitive, so "d" and an empty text both give "0".
std::string TremolPaymentCode(const std::string& letter) {
  if (!letter.empty() && letter[0] == 'D') return "7";
  if (!letter.empty() && letter[0] == 'N') return "8";
  return "0";
}

// Lambdas that need the whole row hold family by reference, so it must outlive the table; the
// others copy the one bool.
void FillStatusRoutines(const Family& family, DeviceRoutines& routines) {
  const bool tremol = family.tremol;
  routines.DecodeStatus = [&family] { decode_current(family); };
  routines.ComGeneralError = [tremol] { return flags_show_error(tremol); };
  routines.OpenDocumentLevel = [tremol] { return open_document_level(tremol); };
  routines.ComStatusLevel = [&family] { return status_level(family); };
  routines.ComPaperState = [tremol] { return paper_state(tremol); };
  if (tremol) {
    routines.ComCurrentCach = [](std::string& reply, double) { reply = exchange(0x6E, "0"); };
    // For letter "D" the data starts with "7;0;" and the amount follows. The char& parameter is
    // left as the caller set it.
    routines.ComMakePayment = [](const std::string&, const std::string&, const std::string& letter, double amount,
                                 char&) { exchange(0x35, TremolPaymentCode(letter) + ";0;" + amount_text(amount)); };
  } else {
    // Empty functions instead of unset ones, so that callers can run them for these families too;
    // calling an unset std::function throws.
    routines.ComCurrentCach = [](std::string&, double) {};
    routines.ComMakePayment = [](const std::string&, const std::string&, const std::string&, double, char&) {};
  }
  routines.ComGetNetworkState = [](std::string& settings) { settings = exchange(0x24, ""); };
  // Differs from the query above only in its data, so an empty settings text sends the same
  // request as ComGetNetworkState.
  routines.ComSetNetworkState = [](const std::string& settings, std::string& reply) {
    reply = exchange(0x24, settings);
  };
}

}  // namespace orvel::device
