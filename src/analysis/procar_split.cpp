// Reading a PROCAR file in runs of k-point blocks on several threads: where the runs start, and
// reading each run on its own cursor.
#include <algorithm>

#include "analysis/procar_file_read.hpp"

namespace orvalis::procar_detail {

template <class Match>
std::optional<FileRead::Found> FileRead::find_line(std::uint64_t from, std::uint64_t to,
                                                   Match match, int lines_after, Worker& worker) {
    if (from >= to) return std::nullopt;
    LineCursor cur(src_, file_, from > 0 ? from - 1 : 0, 0, worker.buffer, 4096);
    if (from > 0) cur.skip();  // the rest of the line that holds the byte before `from`
    for (;;) {
        const std::uint64_t at = cur.offset();
        if (at >= to) return std::nullopt;
        auto line = cur.next();
        if (!line) return std::nullopt;
        if (match(*line)) {
            for (int n = 0; n < lines_after; ++n) cur.skip();
            if (lines_after > 0) cur.skip_blank_lines();  // where the reading in order stops
            return Found{at, cur.offset()};
        }
    }
}

template <class Match>
std::optional<FileRead::Found> FileRead::find_near(std::uint64_t guess, std::uint64_t lo,
                                                   std::uint64_t hi, std::uint64_t back,
                                                   std::uint64_t block, Match match,
                                                   int lines_after, Worker& worker) {
    constexpr std::uint64_t near = 4096;
    auto before = [&](std::uint64_t by) { return std::max(lo, guess > by ? guess - by : 0); };
    auto after = [&](std::uint64_t by) { return hi - guess > by ? guess + by : hi; };
    if (guess >= hi) return std::nullopt;
    if (auto f =
            find_line(before(std::min(near, block / 2)), after(near), match, lines_after, worker))
        return f;
    return find_line(before(back), after(2 * block + near), match, lines_after, worker);
}

void FileRead::plan(std::size_t threads, Worker& worker) {
    if (!src_.can_split() || split_.pieces == 1) return;
    try {
        plan_runs(threads, worker);
    } catch (const Error&) {
        // The bytes could not be looked at out of order: the file is read in order, which
        // reports the fault where it meets it.
        runs_.clear();
    }
    stats_.runs = runs_.size();
}

void FileRead::plan_runs(std::size_t threads, Worker& worker) {
    const Reader& r = *reader_;
    const std::size_t nk = r.nk();
    const std::uint64_t size = src_.size;
    const std::uint64_t block = pos_ - first_block_;  // bytes of the first k-point block
    if (block == 0 || pos_ >= size) return;
    const bool chosen = split_.pieces > 1 || !split_.run_starts.empty();
    if (!chosen && (threads < 2 || size - pos_ < min_split_bytes)) return;

    // Where block n of the blocks from `base` on starts if every block is as long as the
    // first (the end of the file when that lies beyond it).
    auto expected = [&](std::uint64_t base, std::size_t n) {
        if (base >= size || n > (size - base) / block) return size;
        return base + n * block;
    };

    // The header of spin down, where the spin-up blocks would end. Its counts must be those
    // of spin up; any other header is left to the reading in order to report.
    std::optional<Found> down;
    if (!r.noncollinear()) {
        down = find_near(
            expected(pos_, nk - 1), pos_, size, 2 * block, block,
            [&](std::string_view line) {
                const std::size_t c = line.find_first_not_of(" \t");
                if (c == std::string_view::npos || line[c] != '#') return false;
                auto h = parse_header(line);
                return h && h->nk == static_cast<long long>(nk) &&
                       h->nb == static_cast<long long>(r.nb()) &&
                       h->ni == static_cast<long long>(r.ni());
            },
            1, worker);
        if (down && down->after >= size) down.reset();
    }
    const std::uint64_t up_end = down ? down->at : size;

    // The blocks at which runs start, counted over both channels.
    const std::size_t total = (down ? 2 : 1) * nk;
    std::vector<std::size_t> starts = split_.run_starts;
    if (starts.empty()) {
        std::size_t runs = 0;
        if (split_.pieces > 1) {
            runs = split_.pieces - 1;
        } else {
            const std::uint64_t per = std::clamp<std::uint64_t>(
                (size - pos_) / (8 * threads), std::uint64_t{1} << 20, std::uint64_t{8} << 20);
            runs = static_cast<std::size_t>((size - pos_ + per - 1) / per);
        }
        runs = std::min(runs, total - 1);
        for (std::size_t k = 0; k < runs; ++k) starts.push_back(1 + k * (total - 1) / runs);
    }
    if (down) starts.push_back(nk);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

    // Each start is the k-point line found near where it is expected; the number on that
    // line says which block it starts. A start that is not after the one before it is
    // dropped.
    Tokens t;
    for (std::size_t g : starts) {
        if (g == 0 || g >= total) continue;
        const std::size_t c = g / nk, i = g % nk;
        Run run;
        run.channel = c;
        if (c == 1 && i == 0) {
            run.first = 0;
            run.offset = down->after;
        } else {
            const std::uint64_t lo = c == 0 ? pos_ : down->after;
            const std::uint64_t hi = c == 0 ? up_end : size;
            // Back to half a block before where it is expected: a block a few bytes
            // shorter than the first still shows its k-point line.
            const std::uint64_t guess = c == 0 ? expected(pos_, i - 1) : expected(down->after, i);
            long long number = 0;
            auto f = find_near(
                guess, lo, hi, block / 2, block,
                [&](std::string_view line) {
                    tokenize(line, t);
                    return t.count >= 2 && t[0] == "k-point" && read_whole(t[1], number);
                },
                0, worker);
            if (!f || number < 1 || number > static_cast<long long>(nk)) continue;
            run.first = static_cast<std::size_t>(number - 1);
            run.offset = f->at;
            if (c == 0 && run.first == 0) continue;
        }
        if (!runs_.empty()) {
            const Run& before = runs_.back();
            if (run.offset <= before.offset ||
                (run.channel == before.channel && run.first <= before.first))
                continue;
        }
        runs_.push_back(std::move(run));
    }
    for (std::size_t k = 0; k < runs_.size(); ++k)
        runs_[k].last = k + 1 < runs_.size() && runs_[k + 1].channel == runs_[k].channel
                            ? runs_[k + 1].first
                            : nk;
    if (std::any_of(runs_.begin(), runs_.end(), [](const Run& run) { return run.channel == 1; })) {
        p_.channels.emplace_back();
        reader_->start_channel(p_.channels[1], true);
    }
}

void FileRead::read_run(Run& run, Worker& worker) {
    try {
        LineCursor cur(src_, file_, run.offset, 0, worker.buffer);
        Reader reader(cur, file_, *reader_, run.channel);
        Energy& e = p_.channels[run.channel];
        for (std::size_t i = run.first; i < run.last; ++i)
            reader.read_kpoint_block(i, e, nullptr, &run.kpoint_lines);
        run.end = cur.offset();
        run.lines = cur.lines_read();
    } catch (const Error& e) {
        run.failed = true;
        run.error_line = e.line();
        run.error_reason = e.reason();
    } catch (...) {
        run.other = std::current_exception();
    }
    run.read = true;
}

}  // namespace orvalis::procar_detail
