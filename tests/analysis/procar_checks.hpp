#pragma once
// Reading back the PROCAR texts of procar_builder.hpp: edits by line, errors as text, and
// records compared value by value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/procar_reader.hpp"
#include "common/error.hpp"
#include "common/text_file.hpp"
#include "procar_builder.hpp"

namespace orvalis::test {

// The bytes of a text as a stream (a pipe, a decompressor), at most `chunk` bytes a read.
class TextStream : public ChunkSource {
  public:
    explicit TextStream(std::string text, std::size_t chunk = 1000)
        : text_(std::move(text)), chunk_(chunk) {}
    std::size_t read(char* into, std::size_t size) override {
        const std::size_t n = std::min({size, chunk_, text_.size() - at_});
        std::memcpy(into, text_.data() + at_, n);
        at_ += n;
        return n;
    }

  private:
    std::string text_;
    std::size_t chunk_, at_ = 0;
};

// A value as it reads back from the text it was written to with format `f`.
inline double as_written(const char* f, double v) {
    return std::strtod(fmt_real(f, v).c_str(), nullptr);
}

// Replaces the 1-based line `number` of `text` by `with` (several lines if it holds "\n").
inline std::string replace_line(const std::string& text, int number, const std::string& with) {
    auto lines = split_lines(text);
    std::string out;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        out += i + 1 == number ? with : std::string(lines[i]);
        out += "\n";
    }
    return out;
}

// The first `n` lines of `text`.
inline std::string first_lines(const std::string& text, int n) {
    auto lines = split_lines(text);
    std::string out;
    for (int i = 0; i < n; ++i) out += std::string(lines[i]) + "\n";
    return out;
}

// The message of reading `text` as PROCAR_band, or "no error".
inline std::string error_of(const std::string& text) {
    try {
        get_energies(text, "PROCAR_band");
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

// The record of a file of one spin channel.
inline Energy read_one(std::string_view text, const std::string& file = "PROCAR_band") {
    Procar p = get_energies(text, file);
    EXPECT_EQ(p.channels.size(), 1u);
    return std::move(p.channels.at(0));
}

inline void expect_same_record(const Energy& a, const Energy& b) {
    EXPECT_EQ(a.kpts, b.kpts);
    EXPECT_EQ(a.coord, b.coord);
    EXPECT_EQ(a.weight, b.weight);
    EXPECT_EQ(a.energy.data, b.energy.data);
    EXPECT_EQ(a.occ.data, b.occ.data);
    EXPECT_EQ(a.totDOS.data, b.totDOS.data);
    EXPECT_EQ(a.DOS_elements.data, b.DOS_elements.data);
    EXPECT_EQ(a.DOS_orbitals.data, b.DOS_orbitals.data);
    EXPECT_EQ(a.orbital_names, b.orbital_names);
}

// Reads `text` as PROCAR_band from a buffer of exactly its size, so that a read past its end
// shows under the address sanitizer: the record, or nothing when the reader refused it with an
// error naming the file.
inline std::optional<Procar> read_from_exact_buffer(const std::string& text) {
    std::unique_ptr<char[]> buf(new char[text.size()]);
    std::memcpy(buf.get(), text.data(), text.size());
    try {
        return get_energies(std::string_view(buf.get(), text.size()), "PROCAR_band");
    } catch (const Error& e) {
        EXPECT_EQ(e.file(), "PROCAR_band");
        return std::nullopt;
    }
}

}  // namespace orvalis::test
