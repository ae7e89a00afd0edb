#pragma once
// The refusal of a payment the main cash box cannot cover, with where its cash comes from:
// a new shop's box is empty until a deposit is made on Accounting > Cash deposit.
inline constexpr const char* kMainCashShortA =
    "سيصبح رصيد الصندوق مكشوفاً ، لايمكن الاستمرار. لا يكفي ما في الصندوق الرئيسي: أودع فيه نقداً أولاً من "
    "الماليات > إيداع بالصندوق.";
inline constexpr const char* kMainCashShortE =
    "Cash becomes negative amount. Can't continue this process. The main cash box holds too little: put cash in "
    "it first on Accounting > Cash deposit.";
