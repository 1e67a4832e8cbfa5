/*
 * Builds QPM files whose streams inflate far beyond their packed size, for the reader's budget
 * tests. DeflateRepeated feeds a UTF-16LE text (the mark, then one unit repeated) through zlib one
 * chunk at a time, so the whole inflated text is never held in memory. WriteQpmBomb writes the
 * small standard file with QpmWriter, takes the writer's ".sizes" lines, writes each chosen stream
 * again as such a packed text and corrects its size line. Only then does it write ".sizes" and
 * commit, so the recorded sizes match the replaced streams.
 */
#include "tests/engine/qpm/qpm_bombs.h"

#include <zlib.h>

#include <stdexcept>

#include "engine/qpm/reader/qpm_writer.h"
#include "platform/text/utf.h"

namespace parlan::qpm::test {

namespace {

// Enough units per call that zlib, not the loop, does the work.
constexpr std::size_t kChunkBytes = std::size_t{1} << 16;

// Feeds n bytes to an open deflate stream and appends whatever it emits. The loop goes round again
// while zlib fills the whole 64 KiB buffer, since more output may be waiting. With Z_FINISH it
// also keeps going until Z_STREAM_END, so the stream is complete when the call returns.
void deflateSome(z_stream& z, const std::uint8_t* data, std::size_t n, int flush,
                 std::vector<std::uint8_t>& out) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(n);
    int status = Z_OK;
    do {
        std::uint8_t buffer[kChunkBytes];
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = deflate(&z, flush);
        // Only Z_STREAM_ERROR throws here; a Z_BUF_ERROR just means zlib had nothing to do and
        // ends the loop.
        if (status == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
}

// Gives a line of the form "storage;stream=size": for the root storage and ".index" with 150002
// bytes it is ";.index=150002".
std::u16string sizeLine(std::u16string_view storage, std::u16string_view stream,
                        std::uint64_t size) {
    return std::u16string(storage) + u";" + std::u16string(stream) + u"=" +
           text::asciiToUtf16(std::to_string(size));
}

}  // namespace

PackedText DeflateRepeated(const RepeatedText& text) {
    std::vector<std::uint8_t> unit;
    for (const char16_t c : text.unit) {
        unit.push_back(static_cast<std::uint8_t>(c & 0xFF));
        unit.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    // The number of units per 64 KiB chunk. For the unit "a\r\n" (6 bytes) that is 65536 / 6 =
    // 10922 units, a chunk of 65532 bytes. The max with 1 keeps a unit longer than 64 KiB at one
    // unit per chunk.
    const std::uint64_t perChunk = std::max<std::size_t>(1, kChunkBytes / unit.size());
    std::vector<std::uint8_t> chunk;
    for (std::uint64_t i = 0; i < perChunk; ++i)
        chunk.insert(chunk.end(), unit.begin(), unit.end());

    PackedText result;
    z_stream z{};
    // The fastest level: the reader does not care, and the test should not wait on the packer.
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) throw std::runtime_error("deflateInit failed");
    // The little-endian mark goes into the deflated text first and counts for the 2 bytes added in
    // the size.
    const std::uint8_t mark[] = {0xFF, 0xFE};
    deflateSome(z, mark, sizeof mark, Z_NO_FLUSH, result.packed);
    std::uint64_t left = text.repeat;
    // Full chunks go in with Z_NO_FLUSH and the rest is sent with Z_FINISH. For "a\r\n" repeated
    // 25000 times, two chunks of 10922 units go in and 3156 units (18936 bytes) are left. When
    // nothing is left, the Z_FINISH call still ends the stream.
    while (left >= perChunk) {
        deflateSome(z, chunk.data(), chunk.size(), Z_NO_FLUSH, result.packed);
        left -= perChunk;
    }
    deflateSome(z, chunk.data(), static_cast<std::size_t>(left) * unit.size(), Z_FINISH,
                result.packed);
    deflateEnd(&z);
    // For the example above: 2 + 25000 * 6 = 150002 bytes.
    result.size = 2 + text.repeat * unit.size();
    return result;
}

void WriteQpmBomb(const std::string& path, const QpmBomb& bomb) {
    QpmLanguageInfo info;
    info.name = u"Bomb";
    info.sil = u"bmb";
    QpmWriter writer;
    writer.WriteText(u"go", u"0", u"<HTML><BODY>go</BODY></HTML>", true);
    writer.WriteText(u"run", u"0", u"<HTML><BODY>run</BODY></HTML>", true);
    writer.WriteRootStreams(HeaderLines(info), {u"0:All tenses"}, {u"go", u"run"});

    // These size lines cover the streams the writer has written so far. The lambda below edits the
    // line of each stream it replaces.
    std::vector<std::u16string> sizes = writer.Sizes();
    const auto replace = [&](const RepeatedText& text, std::u16string_view storage,
                             std::u16string_view stream) {
        if (!text.used()) return;
        PackedText packed = DeflateRepeated(text);
        const std::u16string prefix =
            std::u16string(storage) + u";" + std::u16string(stream) + u"=";
        for (std::u16string& line : sizes)
            if (line.rfind(prefix, 0) == 0) line = sizeLine(storage, stream, packed.size);
        auto target =
            storage.empty() ? writer.File().root() : *writer.File().root().findStorage(storage);
        target.writeStream(stream, std::move(packed.packed));
    };
    replace(bomb.index, u"", u".index");
    replace(bomb.tenses, u"", u".tenses");
    replace(bomb.page, u"go", u"0");
    // Written after every replacement so that ".sizes" holds the new sizes.
    writer.File().root().writeStream(u".sizes", EncodeTextStream(sizes));
    writer.Commit(path);
}

}  // namespace parlan::qpm::test
