// Input files read plainly or inflated as they are read (.gz), and their lines.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "../temp_folder.hpp"
#include "common/error.hpp"
#include "common/input_stream.hpp"
#include "common/line_reader.hpp"

using namespace orvalis;
using orvalis::test::TempFolder;

namespace {

// `text` as one gzip member, as gzip writes it.
std::string gzip(const std::string& text) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Everything `in` gives, read in blocks of `block` bytes.
std::string read_all(InputStream& in, std::size_t block) {
    std::string out;
    std::vector<char> buf(block);
    drain(in, buf.data(), block, [&](const char* p, std::size_t n) { out.append(p, n); });
    return out;
}

// A text of many lines that zlib cannot shrink to nothing.
std::string sample_text(std::size_t lines) {
    std::string s;
    unsigned x = 12345;
    for (std::size_t i = 0; i < lines; ++i) {
        x = x * 1103515245u + 12345u;
        s += "   <r>  " + std::to_string(x % 10000) + ".1234  0.0000 </r>\n";
    }
    return s;
}

}  // namespace

TEST(InputStream, PlainAndGzipGiveTheSameBytesInAnyBlockSize) {
    TempFolder dir;
    const std::string text = sample_text(20000);
    dir.write("plain.xml", text);
    dir.write("one.xml.gz", gzip(text));
    // Two members in a row, as `cat a.gz b.gz` makes them.
    dir.write("two.xml.gz", gzip(text.substr(0, 1000)) + gzip(text.substr(1000)));
    dir.write("empty.xml", "");
    for (const char* name : {"plain.xml", "one.xml.gz", "two.xml.gz"})
        for (std::size_t block : {std::size_t{1}, std::size_t{4093}, std::size_t{1} << 20}) {
            if (block == 1 && std::string(name) != "two.xml.gz") continue;  // slow, once
            InputStream in(dir.file(name));
            EXPECT_EQ(in.compressed(), has_gz_suffix(name)) << name;
            EXPECT_EQ(read_all(in, block), text) << name << " in blocks of " << block;
            char c;
            EXPECT_EQ(in.read(&c, 1), 0u) << "after the end";
        }
    InputStream empty(dir.file("empty.xml"));
    EXPECT_EQ(read_all(empty, 64), "");
}

// A damaged .gz is refused with its name; whatever was inflated before the fault is handed out
// first, so a reader meets the fault where the text stops.
TEST(InputStream, DamagedGzipIsRefusedAfterTheBytesBeforeTheFault) {
    TempFolder dir;
    const std::string text = sample_text(20000);
    const std::string gz = gzip(text);
    std::string flipped = gz;
    flipped[gz.size() / 2] = static_cast<char>(flipped[gz.size() / 2] ^ 0x55);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"cut.xml.gz", gz.substr(0, gz.size() / 2), "ends before its end mark; the file looks cut"},
        {"cut-trailer.xml.gz", gz.substr(0, gz.size() - 3), "ends before its end mark"},
        {"flipped.xml.gz", flipped, "the compressed data is damaged (zlib: "},
        {"plain-named.xml.gz", text, "is not gzip data"},
        {"garbage-after.xml.gz", gz + "junk", "bytes after the end of its compressed data"},
        {"empty.xml.gz", "", "is empty; expected gzip data"},
    };
    for (const Case& c : cases) {
        dir.write(c.name, c.bytes);
        InputStream in(dir.file(c.name));
        std::string got;
        try {
            got = read_all(in, 65536);
            ADD_FAILURE() << c.name << " was read whole";
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), dir.file(c.name));
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.name << ": " << e.what();
        }
        // The stream stays failed.
        char b;
        EXPECT_THROW(in.read(&b, 1), Error) << c.name;
    }
    // The bytes handed out before the fault of the cut file are the start of the text.
    InputStream in(dir.file("cut.xml.gz"));
    std::string got;
    std::vector<char> buf(4096);
    try {
        for (std::size_t n; (n = in.read(buf.data(), buf.size())) > 0;) got.append(buf.data(), n);
    } catch (const Error&) {
    }
    EXPECT_GT(got.size(), 1000u);
    EXPECT_EQ(got, text.substr(0, got.size()));
}

TEST(InputStream, MissingFileAndFolderAreRefusedWithTheirName) {
    TempFolder dir;
    for (const std::string& p : {dir.file("none.xml"), dir.file("none.xml.gz"), dir.path()}) {
        try {
            InputStream in(p);
            ADD_FAILURE() << p << " was opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.file(), p);
            EXPECT_NE(e.reason().find("cannot be read"), std::string::npos) << e.what();
        }
    }
}

TEST(LineReader, LinesWithTheirNumbersAndTheCutLastLine) {
    TempFolder dir;
    const std::string long_line(5000, 'x');
    dir.write("a.txt", "one\r\ntwo\n\n" + long_line + "\nlast");
    InputStream in(dir.file("a.txt"));
    LineReader r(in, 64);  // a buffer smaller than the long line
    std::vector<std::string> lines;
    std::vector<bool> ended;
    std::string_view l;
    while (r.next(l)) {
        lines.emplace_back(l);
        ended.push_back(r.ended());
        EXPECT_EQ(r.number(), static_cast<long>(lines.size()));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", long_line, "last"}));
    EXPECT_EQ(ended, (std::vector<bool>{true, true, true, true, false}));
    // A final line end starts no further line.
    dir.write("b.txt.gz", gzip("a\nb\n"));
    InputStream gz(dir.file("b.txt.gz"));
    LineReader rb(gz);
    int n = 0;
    while (rb.next(l)) ++n;
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(rb.ended());
}
