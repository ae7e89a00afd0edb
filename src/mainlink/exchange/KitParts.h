#pragma once
// A kit's part is an item that is no kit, never the kit itself, as the item screen refuses
// it: a package whose kits hold kits is refused whole, naming the kit, the field and the part.
#include <functional>
#include <optional>
#include <string>

namespace db {
class Connection;
}

namespace exchange {

// Whether `part` may be a part of `kit`: `refusal` empty when it may, else why not (in the
// session's language). packageKit, when given, says whether an item the package brings is a
// kit (nothing for one it does not bring, which is looked up here). False when the lookup
// failed, with the database's words in `refusal`.
bool KitPartRefusal(db::Connection& c, const std::string& kit, const std::string& part,
                    const std::function<std::optional<bool>(const std::string&)>& packageKit, std::string& refusal);

}  // namespace exchange
