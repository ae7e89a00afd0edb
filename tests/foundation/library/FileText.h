#pragma once
// Whole files as text for the library tests, bytes as they are.
#include <fstream>
#include <sstream>
#include <string>

inline std::string slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}
