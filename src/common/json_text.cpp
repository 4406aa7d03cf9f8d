#include "common/json_text.hpp"

#include "common/number_format.hpp"

namespace orvalis {

namespace {

void write(std::string& out, const Json& v) {
    switch (v.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : v.items()) {
                if (!first) out += ", ";
                first = false;
                write(out, Json(key));
                out += ": ";
                write(out, item);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i) out += ", ";
                write(out, v[i]);
            }
            out += ']';
            break;
        }
        case Json::value_t::number_float:
            out += shortest_repr(v.get<double>());
            break;
        case Json::value_t::string:
            out += v.dump(-1, ' ', true, Json::error_handler_t::replace);
            break;
        default:  // null, booleans, whole numbers
            out += v.dump();
            break;
    }
}

}  // namespace

std::string json_text(const Json& value) {
    std::string out;
    write(out, value);
    return out;
}

}  // namespace orvalis
