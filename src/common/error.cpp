#include "common/error.hpp"

namespace orvalis {

std::string format_error_message(const std::string& file, long line, const std::string& reason) {
    if (file.empty()) return reason;
    if (line > 0) return file + ":" + std::to_string(line) + ": " + reason;
    return file + ": " + reason;
}

Error::Error(std::string file, long line, std::string reason)
    : std::runtime_error(format_error_message(file, line, reason)),
      file_(std::move(file)),
      line_(line),
      reason_(std::move(reason)) {}

}  // namespace orvalis
