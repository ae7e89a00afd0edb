#pragma once
// A self-signed certificate made for one test: "cert.pem" and "key.pem" in the folder
// given, for the names given (by default 127.0.0.1 and localhost).
#include <string>

void MakeTestCertificate(const std::string& folder, const std::string& names = "IP:127.0.0.1,DNS:localhost");
