/*
 * Checks the frame builders and parsers against exact bytes and against replies damaged in one
 * place at a time. Valid replies come from the support helpers; the failure tables alter one byte,
 * cut the end off or ask for a reply with another number or command, then compare the parser's
 * verdict with the expected one. The offsets in those tables depend on the two-byte data of the
 * base reply, so changing that data means recomputing them.
 */
#include "device/frames.h"

#include <gtest/gtest.h>

#include <string>

#include "support/device_replies.h"

namespace orvel::device {
namespace {

// Takes ints so that values above 0x7F can be listed without a narrowing error.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

using replies::datecs_reply;
using replies::tremol_ack;
using replies::tremol_data;
using replies::tremol_tail;

// base with the byte at `at` changed to value.
std::string with(std::string base, size_t at, int value) {
  // base is a copy, so the caller's good frame stays intact for the next case. The index is not
  // checked and must lie inside the string.
  base[at] = static_cast<char>(value);
  return base;
}

// A reply and the check it must fail (or pass).
struct CheckCase {
  // Printed when a case fails, to tell which row of the table it was.
  const char* name;
  std::string frame;
  ReplyCheck want;
};

TEST(FramesTest, RequestsAreByteExact) {
  std::string frame;
  ASSERT_TRUE(build_datecs_request(0x20, 0x4A, "W", frame));
  // LEN is 0x24 + 1 = 0x25, and 25 + 20 + 4A + 57 + 05 = 0xEB in hex, hence 30 30 3E 3B.
  EXPECT_EQ(frame, bytes({0x01, 0x25, 0x20, 0x4A, 0x57, 0x05, 0x30, 0x30, 0x3E, 0x3B, 0x03}));
  ASSERT_TRUE(build_tremol_request(0x20, 0x20, "", frame));
  // With no data LEN is 0x23, and 23 ^ 20 ^ 20 = 0x23, hence 32 33.
  EXPECT_EQ(frame, bytes({0x02, 0x23, 0x20, 0x20, 0x32, 0x33, 0x0A}));
}

TEST(FramesTest, ChecksumsWrapAndUseNibbleCharacters) {
  // 0xFF * 300 = 0x12AD4 -> 0x2AD4 modulo 65536.
  EXPECT_EQ(DatecsChecksum(std::string(300, '\xFF')), bytes({0x32, 0x3A, 0x3D, 0x34}));
  EXPECT_EQ(DatecsChecksum(""), "0000");
  // F0 ^ 0F = FF, so both nibbles are 15, the highest character 0x3F.
  EXPECT_EQ(TremolChecksum(bytes({0xF0, 0x0F})), bytes({0x3F, 0x3F}));
}

TEST(FramesTest, RequestDataLimitsKeepLenInOneByte) {
  std::string frame;
  // 0x24 + 219 = 0xFF; one more byte would wrap LEN to 0x00.
  ASSERT_TRUE(build_datecs_request(0x20, 0x30, std::string(219, 'a'), frame));
  EXPECT_EQ(static_cast<uint8_t>(frame[1]), 0xFF);
  EXPECT_FALSE(build_datecs_request(0x20, 0x30, std::string(220, 'a'), frame));
  // frame still held the previous request, so this shows that the refused call cleared it.
  EXPECT_TRUE(frame.empty());
  ASSERT_TRUE(build_tremol_request(0x20, 0x30, std::string(220, 'a'), frame));
  EXPECT_EQ(static_cast<uint8_t>(frame[1]), 0xFF);
  EXPECT_FALSE(build_tremol_request(0x20, 0x30, std::string(221, 'a'), frame));
}

TEST(FramesTest, DatecsReplyParsesDataAndStatus) {
  std::string frame = datecs_reply(0x25, 0x4A, "1,2", "\x80\x80\x88\x80\x86\x80");
  DatecsReply r;
  size_t size = 0;
  ASSERT_EQ(parse_datecs_reply(frame, 0x25, 0x4A, r, size), ReplyCheck::kOk);
  EXPECT_EQ(size, frame.size());
  EXPECT_EQ(r.data, "1,2");
  EXPECT_EQ(r.status[2], 0x88);
  EXPECT_EQ(r.status[4], 0x86);
  // The longest reply LEN allows.
  std::string big = datecs_reply(0x20, 0x30, std::string(0xFF - 0x2B, 'x'), "\x80\x80\x80\x80\x80\x80");
  // 212 data bytes plus the 17 fixed ones make a frame of 229.
  ASSERT_EQ(parse_datecs_reply(big, 0x20, 0x30, r, size), ReplyCheck::kOk);
  EXPECT_EQ(r.data.size(), 212u);
}

TEST(FramesTest, DatecsReplyChecks) {
  const std::string good = datecs_reply(0x21, 0x4A, "ab", "\x80\x80\x80\x80\x80\x80");
  // Separators and terminator are tested before the BCC, so a changed one is reported as itself
  // although the sum no longer fits either. Index 8 is the second status byte. Index 15 is the
  // second BCC character, 0x34 for the sum 0x0464, so 0x31 is a real change.
  const CheckCase cases[] = {
      {"empty", "", ReplyCheck::kIncomplete},
      {"cut short", good.substr(0, good.size() - 1), ReplyCheck::kIncomplete},
      {"not a frame", with(good, 0, 0x02), ReplyCheck::kNotAFrame},
      {"LEN below minimum", with(good, 1, 0x2A), ReplyCheck::kBadLength},
      {"no 04", with(good, 6, 0x07), ReplyCheck::kBadSeparator04},
      {"no 05", with(good, 13, 0x07), ReplyCheck::kBadSeparator05},
      {"no 03", with(good, good.size() - 1, 0x07), ReplyCheck::kBadTerminator},
      {"data byte changed", with(good, 4, 'c'), ReplyCheck::kBadChecksum},
      {"status byte changed", with(good, 8, 0x81), ReplyCheck::kBadChecksum},
      {"BCC changed", with(good, 15, 0x31), ReplyCheck::kBadChecksum},
      {"another sequence", datecs_reply(0x22, 0x4A, "ab", "\x80\x80\x80\x80\x80\x80"), ReplyCheck::kWrongSequence},
      {"another command", datecs_reply(0x21, 0x4B, "ab", "\x80\x80\x80\x80\x80\x80"), ReplyCheck::kWrongCommand},
  };
  for (const CheckCase& c : cases) {
    // A fresh reply for each case, so no fields carry over from the one before.
    DatecsReply r;
    size_t size = 0;
    EXPECT_EQ(parse_datecs_reply(c.frame, 0x21, 0x4A, r, size), c.want) << c.name;
  }
}

TEST(FramesTest, TremolAnswersParse) {
  TremolReply r;
  size_t size = 0;
  std::string data = tremol_data(0x30, 0x20, "\x80\x80\x80\x80\x80\x80\x80");
  ASSERT_EQ(parse_tremol_reply(data, 0x30, 0x20, r, size), ReplyCheck::kOk);
  EXPECT_FALSE(r.acknowledgement);
  EXPECT_EQ(r.data.size(), 7u);
  EXPECT_EQ(size, data.size());

  std::string ack = tremol_ack(0x30, "01");
  // An error field other than "00" still parses as kOk: the parser judges the frame, and the
  // caller reads error_field.
  ASSERT_EQ(parse_tremol_reply(ack, 0x30, 0x20, r, size), ReplyCheck::kOk);
  EXPECT_TRUE(r.acknowledgement);
  EXPECT_EQ(r.error_field, "01");
  // The acknowledgement's last byte is not tested.
  ack.back() = 'z';
  EXPECT_EQ(parse_tremol_reply(ack, 0x30, 0x20, r, size), ReplyCheck::kOk);
}

TEST(FramesTest, TremolAnswerChecks) {
  const std::string good = tremol_data(0x30, 0x20, "xy");
  // The good reply is nine bytes, with data at 4 and 5, CS at 6 and 7 and the end byte last. In
  // the acknowledgement the CS starts at index 4, where 30 ^ 30 ^ 30 = 0x30 gives 33 30, so 0x3F
  // breaks its first character.
  const CheckCase cases[] = {
      {"cut short", good.substr(0, 5), ReplyCheck::kIncomplete},
      {"ack cut short", tremol_ack(0x30, "00").substr(0, 6), ReplyCheck::kIncomplete},
      {"unknown start", with(good, 0, 0x15), ReplyCheck::kNotAFrame},
      {"LEN below minimum", with(good, 1, 0x22), ReplyCheck::kBadLength},
      {"end byte", with(good, good.size() - 1, 0x0D), ReplyCheck::kBadTerminator},
      {"data changed", with(good, 4, 'q'), ReplyCheck::kBadChecksum},
      {"ack CS changed", with(tremol_ack(0x30, "00"), 4, 0x3F), ReplyCheck::kBadChecksum},
      {"another NBL", tremol_data(0x31, 0x20, "xy"), ReplyCheck::kWrongSequence},
      {"ack of another NBL", tremol_ack(0x2F, "00"), ReplyCheck::kWrongSequence},
      {"another command", tremol_data(0x30, 0x21, "xy"), ReplyCheck::kWrongCommand},
  };
  for (const CheckCase& c : cases) {
    TremolReply r;
    size_t size = 0;
    EXPECT_EQ(parse_tremol_reply(c.frame, 0x30, 0x20, r, size), c.want) << c.name;
  }
}

}  // namespace
}  // namespace orvel::device
