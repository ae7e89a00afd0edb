// The generic package of any query: sections of rows, then main rows with their details.
#include <pugixml.hpp>

#include "ExchangeFixture.h"
#include "mainlink/exchange/ExpVoucher.h"

namespace exchangetest {
namespace {

class GeneralPackage : public OneSide {};

// The element's attributes as "name=value" joined by ",", names lower case (PostgreSQL
// names columns in lower case).
std::string Attrs(pugi::xml_node e) {
  // Attributes keep their order in the element, so the expected texts also fix the column order.
  std::string s;
  for (pugi::xml_attribute a : e.attributes()) {
    std::string name = a.name();
    // tolower is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char first.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    s += (s.empty() ? "" : ",") + name + "=" + a.value();
  }
  return s;
}

TEST_P(GeneralPackage, SectionsCarryTheirOwnColumnsAndMainRowsTheirDetails) {
  // The spaces around the first name must be gone in the package, and the NULL phone must appear
  // as an empty attribute, not a missing one.
  side->exec("INSERT INTO Stores (Store_id, Store_name, Phone) VALUES (1, '  الرئيسي ', NULL), (2, 'فرع', '0100')");
  TExpVoucher exp;
  // The detail query does not depend on the store, so its single row is expected under both M
  // elements; the last query fills the Stores section, which comes before them.
  const std::string xml = exp.General_Export_Rec_gen(
      side->ado(), "Daily", "SELECT Store_id, Store_name FROM Stores ORDER BY Store_id",
      "SELECT 7 As Line, 'x' As Tag", "", "", "", "SELECT Store_id, Phone FROM Stores ORDER BY Store_id");
  ASSERT_EQ(exp.ErrorMsg, "");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  pugi::xml_node root = doc.document_element();
  EXPECT_STREQ(root.name(), "U_Daily");
  std::vector<std::string> seen;
  for (pugi::xml_node n : root.children()) {
    std::string line = std::string(n.name()) + ":" + Attrs(n);
    for (pugi::xml_node r : n.children()) line += " [" + std::string(r.name()) + ":" + Attrs(r) + "]";
    seen.push_back(line);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Stores: [R:store_id=1,phone=] [R:store_id=2,phone=0100]",
                      "M:store_id=1,store_name=الرئيسي [R:line=7,tag=x]",
                      "M:store_id=2,store_name=فرع [R:line=7,tag=x]",
                  }));
  EXPECT_EQ(exp.General_Export_Rec_gen(side->ado(), "Daily", "SELECT Store_id FROM Stores WHERE Store_id = 9", "", "",
                                       "", "", ""),
            "");
  // A failed query returns the same empty text as one without rows, so ErrorMsg is what tells a
  // caller that something went wrong.
  EXPECT_EQ(exp.General_Export_Rec_gen(side->ado(), "Daily", "SELECT Nothing FROM Nowhere", "", "", "", "", ""), "");
  EXPECT_NE(exp.ErrorMsg, "");
}

EXCHANGE_ENGINES(GeneralPackage);

}  // namespace
}  // namespace exchangetest
