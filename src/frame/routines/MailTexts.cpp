/*
 * Maps mail problems to short sentences in the session's language. Each known failure returns its
 * own text straight from the switch, and whatever the switch does not answer ends in one general
 * sentence, so a failure never yields an empty text.
 */
#include "frame/routines/MailTexts.h"

#include "foundation/routines/Messages.h"

std::string BadMailAddressText() {
  return LangText("الايميل غير صحيح: اكتبه على صورة name@example.com بلا مسافات.",
                  "Incorrect Email: write it as name@example.com, without blanks.");
}

// An empty result stands for success, so a caller can test the text instead of the enumerator.
std::string MailFailureText(sys::MailFailure failure) {
  // There is no default label, which lets a compiler warn when a new enumerator has no case; until
  // it gets one, it falls to the general text.
  switch (failure) {
    case sys::MailFailure::None:
      return {};
    case sys::MailFailure::UnsafeText:
      return LangText("في عنوان أو اسم أو موضوع البريد رموز لا يحملها البريد، فلم يرسل.",
                      "An address, a name or the subject holds characters a mail cannot carry, so it was not sent.");
    case sys::MailFailure::NoServer:
      return LangText("لم يحدد خادم البريد أو المستلم.", "No mail server or no recipient is set.");
    case sys::MailFailure::Unreachable:
      return LangText("تعذر الوصول إلى خادم البريد.", "The mail server could not be reached.");
    case sys::MailFailure::TimedOut:
      return LangText("لم يرد خادم البريد في الوقت المحدد.", "The mail server did not answer in time.");
    case sys::MailFailure::Login:
      return LangText("رفض خادم البريد دخول المرسل.", "The mail server refused the sender's login.");
    case sys::MailFailure::NoTls:
      return LangText("لا يوفر خادم البريد اتصالا مشفرا، فلا ترسل كلمة سر البريد.",
                      "The mail server offers no encrypted connection (TLS); the mail password is not sent "
                      "without one.");
    case sys::MailFailure::Refused:
      return LangText("رفض خادم البريد المرسل أو المستلم أو الرسالة.",
                      "The mail server refused the sender, the recipient or the message.");
    // Leaves the switch to share the closing sentence with unlisted values.
    case sys::MailFailure::Other:
      break;
  }
  return LangText("تعذر إرسال البريد.", "The mail could not be sent.");
}
