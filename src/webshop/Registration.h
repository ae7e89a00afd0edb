#pragma once
// Saving a web customer's registration or profile: the checks in order, each refusal a
// bilingual message, and one row of Customers written in the event's unit of work.
//
// A new registration (Cust_id 0) is inactive, unapproved and cannot log in until staff
// activate it; its number is drawn under the next-number lock, so two registrations saved
// at once get two numbers. A profile edit writes only the customer's own row and only the
// columns the page shows; a blank password there keeps the stored one. User names are
// stored letter-coded and passwords as argon2id hashes: never readable.
#include <string>

namespace webshop {

struct TRegistration {
  int Cust_id = 0;  // 0: a new registration
  std::string Cust_name, Cust_nameE, EMail, Phone_1, Phone_2, Mobile, Address;
  int Area_id = 0;
  int Favourite_Store_id = 0;
  std::string Latitude, Longitude;  // picked on the map; both empty: none
  std::string UserName, Password, Confirm;
};

struct TRegistrationResult {
  bool ok = false;
  bool info = false;   // the refusal is shown as an information box
  std::string message; // in the session language
  std::string box;     // the box the refusal is about (focused, its text kept); "" for none
  int Cust_id = 0;     // the number written
};

// The location text kept in gps_location: "Lat:" + latitude + "|" + " Long:" + longitude.
std::string LocationText(const std::string& latitude, const std::string& longitude);

// Runs the checks and writes the row on the session's connection, inside the caller's unit
// of work. savedBy is the session user's id (0 for a visitor).
TRegistrationResult SaveRegistration(const TRegistration& r, int savedBy);

}  // namespace webshop
