// The link protocol: one request frame per device command (SendCommand) and one
// reply read for it (ReceiveReply), in the frame format of the family the link
// was opened for ("TREMOL" or one of the DATECS-style families), over the
// transport chosen when it opened (device/transport.h).
//
// Replies are checked whole: LEN within bounds, BCC / CS, the separators and
// terminator, SEQ / NBL and CMD equal to the request's. A device runs every
// well-formed request it receives, so a reply that fails a check is handled by
// what the command does (device/command_kinds.h):
// - a command that only reads the device's state is asked again with the same
//   frame, at most kLinkResends times, all within the one time-out; then the
//   no-response flag is set and one message names the last failed check;
// - any other command may have run on the device: it is never sent again. Its
//   outcome is unknown: ReplyOutcomeUnknown (device_flags.h) and the family's
//   no-response flag are set, so generalerror reports it, and the message
//   names the failed check followed by " - резултатът от командата е
//   неизвестен". The caller decides from the device's own state
//   (device/receipt_view.h settles a receipt step).
// A repeat the device asks for is sent for every command: after a DATECS-style
// NAK (15) as often as the device asks within the time-out, after TREMOL's 0E
// up to kTremolAskAgainRepeats times, each after the device's pause
// (kDevicePauseMs). The device did not take the refused frame, so the repeat
// is that frame byte for byte, under its sequence number. A DATECS-style wait
// that ends with the device still refusing drops what the line still brings
// (the refusal of the last repeat among it) before the link goes on, so that
// no late NAK is taken for a refusal of the next command.
// A well-formed reply that carries the number of one of the last requests that
// got no reply (a late answer) is skipped, never taken for the current one; so
// is a TREMOL ping answer (40) that arrives after the frame was sent.
//
// Time-outs and pauses run on the device clock (device/wait.h).
#pragma once

#include <cstdint>
#include <string>

namespace orvel::device {

struct Family;
class Transport;

// Opens the link for family over the line ConnectionType names, which is read
// here and nowhere else: "SERIAL" the serial port (device/com_port.h),
// "TCPIP" the TCP link (device/tcp_unit.h), any other value none (nothing is
// sent and every reply is empty). False when the line could not be made ready
// (a TCP connection that failed); with no line, true.
bool open_link(const Family& family);
// The same over the given transport (nullptr: none): the unit tests' scripted
// device.
bool open_link(const Family& family, Transport* transport);
// Ends the device conversation on the line (Transport::close).
void close_link();

// Sequence number of the next request, 0x20..0x7F; never reset.
extern uint8_t SeqNumber;
// Command and data (at most 255 bytes) of the last request, for a repeat.
extern uint8_t LastCommand;
extern std::string LastCommandData;
// The last TREMOL error word as four hexadecimal digits; "3030" after an
// acknowledgement whose error field was "00".
extern std::string TremolErrorCodeText;
// Request frames written since the start (repeats included): a routine that
// leaves it unchanged sent nothing to the device.
extern uint32_t RequestsWritten;

inline constexpr int kLinkResends = 2;             // repeats of a read-only command after bad replies
inline constexpr int kTremolAskAgainRepeats = 3;   // repeats on the device's 0E
inline constexpr int32_t kDevicePauseMs = 30;      // after a busy byte (16), before a repeat the device asked for
inline constexpr int kTremolPingTries = 121;
inline constexpr int32_t kTremolPingTryMs = 10;    // how long one ping is given for its answer

// Builds the request for the link's family. "TREMOL" first pings the device
// (TremolPing); a device that never answers ends the program (fatal error 1,
// "Not Ready"). A family with a frame pause (DAISY 10 ms) pauses first. Data
// longer than the format carries (219 DATECS-style, 220 TREMOL bytes) is never
// sent: frame is left empty and the error flag is set (DatecsFlags[2],
// TremolFlags[57]) for generalerror. The checksums are frames.h's.
void BuildFrame(uint8_t sequence, uint8_t command, const std::string& data, std::string& frame);
// Pings the device (09) until it answers 40: at most kTremolPingTries pings,
// each given kTremolPingTryMs for its answer before the next goes out (a 40
// that answers any of the pings counts). DeviceTimeout does not bound it: a
// device busy for longer is still found ready within the tries. When no ping
// is answered TremolFlags[56] := 1 and the result is false.
bool TremolPing();

// Clears ReplyOutcomeUnknown. Builds the frame with SeqNumber, advances
// SeqNumber (0x7F → 0x20), drops whatever input is pending and writes the
// frame; remembers the command and data. With no line (ConnectionType was
// neither "SERIAL" nor "TCPIP" when the link opened, or no link was opened),
// or data too long to send, nothing is written and the next ReceiveReply gives
// an empty reply at once.
void SendCommand(uint8_t command, const std::string& data);
// Reads the reply to the last request within DeviceTimeout and returns its data
// ("" when there was none or it carried none); sets the family's no-response
// flag (DatecsFlags[48] / TremolFlags[56]) to 1 when no valid reply came, else
// 0. DATECS-style replies leave their six status bytes in DeviceStatusBytes.
// TREMOL: a refusal (15), an unknown first byte or a fourth 0E sets
// TremolFlags[57]; an acknowledgement with an error field other than "00" sets
// it too, fills TremolErrorCodeText and shows "tremol qwit word " + the word.
// A reply dropped for a failed check is reported once, when the link gives up,
// by a message box naming the check ("byte<>04", "bcc", ...); for a command
// that changes the device's state that is at once, with " - резултатът от
// командата е неизвестен" after the check's text, and ReplyOutcomeUnknown is
// set.
// At the end, in every case, the status of the reply is taken in
// (device/status.h: note_reply_status).
void ReceiveReply(std::string& reply);
void DatecsReceive(std::string& reply);
void TremolReceive(std::string& reply);

}  // namespace orvel::device
