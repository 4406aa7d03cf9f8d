/*
 * Turns a vasprun.xml file into k-point, band, DOS and atom data by streaming it in chunks. Each
 * chunk is first split into lines with their numbers converted, then its lines are handed in file
 * order to one tokenizer and one parser, which carry their state from chunk to chunk. Both public
 * readers share this path and differ in their options and in which result they move out of the
 * parser.
 */
#include "analysis/vasprun_reader.hpp"

#include <array>
#include <functional>

#include "analysis/chunk_pipeline.hpp"
#include "analysis/vasprun_parser.hpp"
#include "analysis/xml_scan.hpp"
#include "common/error.hpp"
#include "common/input_stream.hpp"

namespace orvalis {

std::vector<std::array<Vec3, 2>> VaspKpoints::line_segments() const {
    std::vector<std::array<Vec3, 2>> out;
    const std::size_t d = divisions > 0 ? static_cast<std::size_t>(divisions) : 0;
    // With 40 points and 20 divisions the segments are points 0 to 19 and 20 to 39; a count that
    // is not a whole multiple gives none.
    if (d == 0 || coords.empty() || coords.size() % d != 0) return out;
    for (std::size_t s = 0; s < coords.size() / d; ++s)
        out.push_back({coords[s * d], coords[s * d + d - 1]});
    return out;
}

namespace {

using vasprun_detail::VasprunParser;

void run_parser(const std::string& path, const VasprunOptions& options, bool atoms_only,
                const std::function<void(VasprunParser&)>& take) {
    InputStream in(path);
    // A file that is not regular (a pipe) gives no size: its counts are not held to it.
    const double bytes = static_cast<double>(in.size_on_disk());
    // 1000 compressed bytes allow at most 1032000 bytes of text; an unknown size gets a bound too
    // large to matter.
    const double bound = in.size_on_disk() == 0 ? 1e300
                         : in.compressed()      ? bytes * 1032.0  // deflate's largest ratio
                                                : bytes;
    VasprunParser parser(path, options, atoms_only, bytes, bound);
    XmlTokenizer tokenizer(path);
    long line = 1;         // of the line being read
    bool at_start = true;  // no piece of the current line read yet
    ChunkPipelineOptions po;
    po.chunk_bytes = options.chunk_bytes;
    po.threads = options.threads;
    run_chunk_pipeline<XmlLines>(
        in, po,
        [ten_thousandths = options.projections](const TextChunk<XmlLines>& c, XmlLines& out) {
            prepare_xml_lines(c.text(), c.ends_line, out, ten_thousandths);
        },
        [&](TextChunk<XmlLines>& c) -> bool {
            const char* base = c.bytes.data();
            const double* values = c.prepared.values.get();
            const std::uint8_t* packed = c.prepared.packed_bytes.get();
            for (const XmlLines::Line& l : c.prepared.lines) {
                // Rows already converted to numbers skip the tokenizer, but only while it can take
                // one; otherwise the same line goes through as text.
                if (l.row && tokenizer.takes_row()) [[likely]]
                    parser.on_row(l.row, values + l.value, l.count, line,
                                  l.fixed ? packed + l.packed : nullptr, l.packed_length);
                else
                    tokenizer.feed(std::string_view(base + l.begin, l.length), l.ended, line,
                                   parser);
                // Stopping here also skips finish(), which runs only when the last chunk is read
                // through.
                if (parser.done()) return false;
                if (l.ended) ++line;
                // A file of two ended lines leaves the counter at 3, so the flag lets finish() get
                // 2.
                at_start = l.ended;
            }
            if (c.error) {
                try {
                    std::rethrow_exception(c.error);
                } catch (const Error& e) {
                    if (e.line() != 0) throw;
                    throw Error(path, line, e.reason());
                }
            }
            // The number of the last line of the file.
            if (c.last) parser.finish(tokenizer, at_start && line > 1 ? line - 1 : line);
            return true;
        });
    // The parser dies on return, so the callback must move out what it wants; after an exception
    // it is not called.
    take(parser);
}

}  // namespace

Vasprun read_vasprun(const std::string& path, const VasprunOptions& options) {
    Vasprun out;
    run_parser(path, options, false, [&](VasprunParser& p) { out = std::move(p.result); });
    return out;
}

VasprunAtoms read_vasprun_atoms(const std::string& path) {
    VasprunOptions options;
    options.dos = false;
    options.threads = 1;
    options.chunk_bytes = std::size_t{64} << 10;
    VasprunAtoms out;
    run_parser(path, options, true, [&](VasprunParser& p) { out = std::move(p.atoms); });
    return out;
}

}  // namespace orvalis
