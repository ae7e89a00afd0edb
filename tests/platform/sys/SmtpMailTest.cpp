// The mail layer alone against a local SMTP sink: every command line and header of a
// message with an Arabic name and subject, a body line that reads like the end of DATA or a
// command, long encoded headers folded, and no address, name, subject or host that carries
// a line break or NUL (or an address that is no address) opening any dialogue at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sys/MailAddress.h"
#include "platform/sys/SmtpMail.h"
#include "support/FakeSmtpServer.h"

namespace {

using mailtest::Base64Decoded;
using mailtest::FakeSmtpServer;

// A message that passes the checks as it stands, aimed at the sink on the given port. Tests that
// need a bad message change one field of it, so a refusal can be traced to that field.
sys::TMailMessage Message(int port) {
  sys::TMailMessage m;
  m.host = "127.0.0.1";
  m.port = port;
  m.from = "shop@example.test";
  m.password = "Mail-Pass-9";
  m.to = "nour@example.test";
  m.toName = "صيدلية النور";
  m.cc = "copy@example.test";
  m.bcc = "hidden@example.test";
  m.subject = "طلب شراء";
  // Bare LF line ends, a lone "." and a line shaped like a command: sent unchanged, the "." would
  // end DATA and the next line would be read as a recipient. The last line has no line end of its
  // own.
  m.body = "Dear :\n.\nRCPT TO:<evil@example.test>\nThanks";
  m.timeoutSeconds = 10;
  return m;
}

// Cuts text at each occurrence of by and keeps empty pieces: "a,b," cut at "," gives "a", "b" and
// "". Text without the separator comes back as one piece. The separator must not be empty, because
// the position would then stop advancing and the loop would not end.
std::vector<std::string> Split(const std::string& text, const std::string& by) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t next = text.find(by, at);
    out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return out;
    at = next + by.size();
  }
}

TEST(MailDialogue, EveryCommandLineAndHeaderOfAMessage) {
  FakeSmtpServer server("Mail-Pass-9");
  const sys::TMailResult r = sys::SendMail(Message(server.port()));
  ASSERT_TRUE(r.sent()) << r.detail;

  const std::vector<std::string> lines = server.commandLines();
  // Nine lines: EHLO, two for the login, MAIL FROM, three RCPT TO, DATA and QUIT. The body's own
  // "RCPT TO" line would make a tenth if it were taken as a command.
  ASSERT_EQ(lines.size(), 9u) << ::testing::PrintToString(lines);
  // Just the verb is compared, as the name after it is not fixed by the message.
  EXPECT_EQ(lines[0].rfind("EHLO ", 0), 0u) << lines[0];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"AUTH PLAIN", "AHQjt0AAGMqurSTsZI91QZQ7VS5gxGxgHNVfys32",  // \0from\0password
                                      "MAIL FROM:<shop@example.test>", "RCPT TO:<nour@example.test>",
                                      "RCPT TO:<copy@example.test>", "RCPT TO:<hidden@example.test>", "DATA",
                                      "QUIT"}));

  const auto got = server.messages();
  ASSERT_EQ(got.size(), 1u);
  // The first blank line ends the headers. The body is later cut from the raw data at that offset
  // plus the 4 bytes of the separator, so blank lines in it would not matter.
  const auto parts = Split(got[0].data, "\r\n\r\n");
  ASSERT_GE(parts.size(), 2u);
  const std::vector<std::string> headers = Split(parts[0], "\r\n");
  ASSERT_EQ(headers.size(), 8u) << parts[0];
  // The date changes with each run, so its value is left out and the exact comparison starts at
  // the second header.
  EXPECT_EQ(headers[0].rfind("Date: ", 0), 0u);
  // The blind copy was named in a RCPT TO command above but has no header here, which keeps it
  // hidden from the other recipients.
  EXPECT_EQ(std::vector<std::string>(headers.begin() + 1, headers.end()),
            (std::vector<std::string>{"From: shop@example.test",
                                      "To: =?UTF-8?B?2LXZitiv2YTZitipINin2YTZhtmI2LE=?= <nour@example.test>",
                                      "Cc: copy@example.test", "Subject: =?UTF-8?B?2LfZhNioINi02LHYp9ih?=",
                                      "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
                                      "Content-Transfer-Encoding: 8bit"}));
  // The lone "." went doubled, so the line after it stayed text, never a command.
  EXPECT_EQ(got[0].data.substr(parts[0].size() + 4), "Dear :\r\n..\r\nRCPT TO:<evil@example.test>\r\nThanks\r\n");
}

TEST(MailDialogue, LongAndPlainNamesAndSubjectsAreEncodedAndFolded) {
  // 74 bytes of Arabic: two encoded words, split between characters.
  const std::string subject = "طلب شراء رقم ٥٧ من صيدلية النور في الرياض";
  // In base64 the 74 bytes take 100 characters, and the markers around them add 12. That is past
  // the 75 allowed for one encoded word, so the text has to be split.
  const std::string folded = sys::EncodedHeaderText(subject);
  std::string decoded;
  for (const std::string& line : Split(folded, "\r\n ")) {
    EXPECT_LE(line.size(), 75u) << line;
    ASSERT_EQ(line.rfind("=?UTF-8?B?", 0), 0u) << line;
    ASSERT_EQ(line.substr(line.size() - 2), "?=") << line;
    // The opening marker is 10 characters and the closing one 2, so size - 12 characters from
    // position 10 are the base64 alone. Each word is decoded separately, as a mail reader would
    // do.
    const std::string word = Base64Decoded(line.substr(10, line.size() - 12));
    // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 for them. A
    // word starting with one would mean a letter was cut in half at the fold.
    EXPECT_NE(static_cast<unsigned char>(word[0]) & 0xC0, 0x80u) << "a word begins with a whole character";
    decoded += word;
  }
  EXPECT_EQ(Split(folded, "\r\n ").size(), 2u);
  EXPECT_EQ(decoded, subject);
  // Plain ASCII passes through unencoded. A display name with quotes or backslashes is put in
  // quotes with those characters escaped, and one with Arabic letters becomes an encoded word.
  EXPECT_EQ(sys::EncodedHeaderText("Purchase Order"), "Purchase Order");
  EXPECT_EQ(sys::EncodedDisplayName("Al \"Noor\" \\ Co"), "\"Al \\\"Noor\\\" \\\\ Co\"");
  EXPECT_EQ(sys::EncodedDisplayName("نور"), "=?UTF-8?B?2YbZiNix?=");
}

TEST(MailDialogue, NothingCarryingALineBreakOrNulOpensADialogue) {
  FakeSmtpServer server("Mail-Pass-9");
  // The length is 14 + 1 + 17 = 32. Without it the string would end at the NUL and the case would
  // test an ordinary address.
  const std::string nul("x@example.test\0evil@example.test", 32);
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture; the address with the NUL is handed
    // to them as an argument instead.
    void (*change)(sys::TMailMessage&, const std::string&);
  };
  const Case cases[] = {
      {"CR LF and a second recipient in the address",
       [](sys::TMailMessage& m, const std::string&) { m.to = "x@example.test>\r\nRCPT TO:<evil@example.test"; }},
      {"a bare LF and a Bcc header in the address",
       [](sys::TMailMessage& m, const std::string&) { m.to = "x@example.test\nBcc: evil@example.test"; }},
      {"a line break beside a separator",
       [](sys::TMailMessage& m, const std::string&) { m.to = "x@example.test;\r\n"; }},
      {"NUL in the address", [](sys::TMailMessage& m, const std::string& n) { m.to = n; }},
      {"CR in the copy", [](sys::TMailMessage& m, const std::string&) { m.cc = "copy@example.test\rX: y"; }},
      {"LF in the blind copy", [](sys::TMailMessage& m, const std::string&) { m.bcc = "\nhidden@example.test"; }},
      {"a line break in the sender", [](sys::TMailMessage& m, const std::string&) { m.from = "shop@example.test\r\n"; }},
      {"a header in the subject",
       [](sys::TMailMessage& m, const std::string&) { m.subject = "Order\r\nBcc: evil@example.test"; }},
      {"a header after a bare LF in the subject",
       [](sys::TMailMessage& m, const std::string&) { m.subject = "Order\nBcc: evil@example.test"; }},
      {"a header in the name", [](sys::TMailMessage& m, const std::string&) { m.toName = "Nour\nBcc: evil@example.test"; }},
      {"NUL in the name", [](sys::TMailMessage& m, const std::string&) { m.toName = std::string("Nour\0", 5); }},
      {"a command after the host",
       [](sys::TMailMessage& m, const std::string&) { m.host = "127.0.0.1\r\nRCPT TO:<evil@example.test>"; }},
      {"NUL in the text", [](sys::TMailMessage& m, const std::string&) { m.body = std::string("a\0b", 3); }},
      {"an address with a blank", [](sys::TMailMessage& m, const std::string&) { m.to = "a b@c.d"; }},
      {"an address in brackets", [](sys::TMailMessage& m, const std::string&) { m.to = "<x@example.test>"; }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one bad field does not hide whether the next is caught.
    sys::TMailMessage m = Message(server.port());
    c.change(m, nul);
    // The check is asked directly first, then through SendMail, which must report the same kind of
    // failure.
    EXPECT_FALSE(sys::UnsafeMailText(m).empty()) << c.what;
    const sys::TMailResult r = sys::SendMail(m);
    EXPECT_EQ(r.failure, sys::MailFailure::UnsafeText) << c.what << ": " << r.detail;
    // The search set is built with length 3 so that it includes the NUL as well as CR and LF.
    EXPECT_EQ(r.detail.find_first_of(std::string("\r\n\0", 3)), std::string::npos)
        << c.what << ": the log line stays one line";
  }
  // Counted after the loop, so a single connection from one of the cases is enough to fail.
  EXPECT_EQ(server.connections(), 0) << "no dialogue was opened";
  EXPECT_TRUE(server.messages().empty());
}

TEST(MailAddress, WhatCountsAsAnAddress) {
  // An underscore is accepted before the @ but refused in the domain below. A hyphen may stand
  // inside a domain label but not at its start or end.
  for (const char* good : {"nour@example.test", "a.b+c@mail.example.co", "O'Brien@x.sa", "a@c.d", "x_1-2@s-1.example"})
    EXPECT_TRUE(sys::IsMailAddress(good)) << good;
  // Held as std::string because one entry contains a NUL and needs its length of 6. The final
  // entry has 65 characters before the @, one over the 64 that SMTP allows.
  for (const std::string& bad : std::vector<std::string>{
           "", "x@example", "a b@c.d", "x@example.test>", "<x@example.test>", "x@@example.test", "x@a@example.test",
        "@example.test", "x@", ".x@example.test", "x.@example.test", "x..y@example.test", "x@.example.test",
        "x@example..test", "x@-a.test", "x@a-.test", "x@exam_ple.test", "\"x\"@example.test", "x,y@example.test",
        "x@example.test\r\n", "x@example.test\n", "نور@example.test", "x@مثال.test", std::string("x\0@a.b", 6),
        std::string(65, 'a') + "@example.test"})
    EXPECT_FALSE(sys::IsMailAddress(bad)) << bad;
}

}  // namespace
