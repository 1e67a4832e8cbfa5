// The QPM writers, streaming and in memory, that the constructor's compiler and the test
// fixtures build files with.

#include "engine/qpm/reader/qpm_writer.h"

#include <zlib.h>

#include <algorithm>

#include "engine/qpm/reader/qpm.h"
#include "platform/text/collation.h"
#include "platform/text/utf.h"

namespace parlan::qpm {

// Each unit goes out low byte first after the FF FE mark, and every line, the last one included,
// ends in CR LF: {"ab"} gives FF FE 61 00 62 00 0D 00 0A 00, and an empty list just the mark.
std::vector<std::uint8_t> EncodeTextStream(const std::vector<std::u16string>& lines) {
    std::vector<std::uint8_t> out{0xFF, 0xFE};
    const auto put = [&out](char16_t c) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    };
    for (const std::u16string& line : lines) {
        for (const char16_t c : line) put(c);
        put(u'\r');
        put(u'\n');
    }
    return out;
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& bytes) {
    // compressBound is the worst-case output size; compress2 writes the real size back into size,
    // which then trims the buffer.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9) != Z_OK)
        throw QpmError("cannot compress a stream");
    out.resize(size);
    return out;
}

std::vector<std::u16string> HeaderLines(const QpmLanguageInfo& info) {
    std::vector<std::u16string> lines = {u"AUTHOR=" + info.author, u"EMAIL=" + info.email,
                                         u"FAMILY=" + info.family, u"SUMMARY=" + info.summary,
                                         u"SIL=" + info.sil};
    if (!info.copyright.empty()) lines.push_back(u"COPYRIGHT=" + info.copyright);
    lines.push_back(u"NAME=" + info.name);
    lines.push_back(u"DESCRIPTION=" + info.description);
    return lines;
}

QpmWriter::QpmWriter() {
    file_.root().openOrCreateStorage(u"_images");
}

void QpmWriter::AddPicture(std::u16string_view streamName, std::vector<std::uint8_t> bytes) {
    file_.root().openOrCreateStorage(u"_images").writeStream(streamName, std::move(bytes));
}

void QpmWriter::WriteStream(std::u16string_view storage, std::u16string_view stream,
                            const std::vector<std::u16string>& lines, bool compress) {
    std::vector<std::uint8_t> text = EncodeTextStream(lines);
    // The size is taken before text is moved or compressed, so ".sizes" records the encoded
    // length, e.g. storage "go", stream "3", 120 bytes gives "go;3=120"; a root stream gives
    // ";.header=120".
    const std::size_t size = text.size();
    storage::StorageBuilder target =
        storage.empty() ? file_.root() : file_.root().openOrCreateStorage(storage);
    target.writeStream(stream, compress ? Deflate(text) : std::move(text));
    if (compress)
        sizes_.push_back(std::u16string(storage) + u";" + std::u16string(stream) + u"=" +
                         text::asciiToUtf16(std::to_string(size)));
}

void QpmWriter::WriteText(std::u16string_view storage, std::u16string_view stream,
                          std::u16string_view text, bool compress) {
    WriteStream(storage, stream, SplitTextLines(text), compress);
}

void QpmWriter::WriteRootStreams(const std::vector<std::u16string>& header,
                                 const std::vector<std::u16string>& tenses,
                                 const std::vector<std::u16string>& index) {
    WriteStream(u"", u".header", header, true);
    WriteStream(u"", u".tenses", tenses, true);
    WriteStream(u"", u".index", index, true);
    // ".sizes" follows the three compressed root streams so that their lines are in it, and it is
    // written uncompressed so it adds none itself; pages written after this call get no line.
    std::vector<std::u16string> sorted = sizes_;
    std::stable_sort(sorted.begin(), sorted.end(), text::TextLess{});
    WriteStream(u"", u".sizes", sorted, false);
    WriteText(u"", u".compress", u"YES", false);
}

void QpmWriter::Commit(const std::string& path) const {
    file_.commit(path);
}

void WriteQpmFile(const std::string& path, const QpmContent& content) {
    QpmWriter writer;
    // Pictures and pages come before the root streams so that ".sizes" covers every page, whose
    // stream name is its tense number in decimal.
    for (const QpmPicture& picture : content.pictures)
        writer.AddPicture(picture.name, picture.bytes);
    for (const QpmPage& page : content.pages)
        writer.WriteText(page.word, text::asciiToUtf16(std::to_string(page.tense)), page.html,
                         true);
    writer.WriteRootStreams(content.header, content.tenses, content.words);
    writer.Commit(path);
}

}  // namespace parlan::qpm
