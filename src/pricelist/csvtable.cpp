// CSV price lists: libcsv splits the bytes into fields (RFC 4180 quoting, strictly: a
// quote out of place is an error, not a guess), the fields are decoded afterwards. UTF-16
// is turned into UTF-8 first, as libcsv works on single bytes.
#include "app/errors.h"
#include "pricelist/pricelisttexts.h"
#include "pricelist/tablelimits.h"
#include "pricelist/textencoding.h"

#include <QStringDecoder>

#include <csv.h>

#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <utility>
#include <vector>

namespace dm {

namespace {

// The bytes handed to libcsv at once: a line, or this much of a longer one, so that a
// field beyond the cell limit is caught before it takes more memory.
constexpr qsizetype kSegmentBytes = 64 * 1024;
// The start of the file that the separator is chosen from, and the records counted there.
constexpr qsizetype kSampleBytes = 64 * 1024;
constexpr int kSampleRecords = 20;

constexpr std::array<char, 3> kSeparators = {';', ',', '\t'};

using FieldDecoder = QString (*)(const char*, qsizetype);

QString fromUtf8(const char* bytes, qsizetype count) {
    return QString::fromUtf8(bytes, count);
}

bool isTerminator(char c) {
    return c == '\r' || c == '\n';
}

class CsvParser {
public:
    CsvParser(char separator, FieldDecoder decode, const QString& name, const TableLimits& limits,
              SheetTable& table)
        : m_decode(decode), m_name(name), m_limits(limits), m_builder(table, name, limits),
          m_separator(separator) {
        if (csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
            throw FileError(
                pricelisttext::cannotRead(name, QString::fromUtf8(csv_strerror(CSV_ENOMEM))));
        csv_set_delim(&m_parser, static_cast<unsigned char>(separator));
    }
    ~CsvParser() { csv_free(&m_parser); }
    CsvParser(const CsvParser&) = delete;
    CsvParser& operator=(const CsvParser&) = delete;

    // Any number of bytes; lines may end anywhere between two calls.
    void feed(const char* data, qsizetype size) {
        qsizetype start = 0;
        while (start < size) {
            const qsizetype limit = std::min(size, start + kSegmentBytes);
            qsizetype end = start;
            while (end < limit && !isTerminator(data[end]))
                ++end;
            if (end < limit)
                ++end; // the terminator ends its segment
            feedSegment(data + start, end - start);
            start = end;
        }
    }

    void finish() {
        const int status = csv_fini(&m_parser, onField, onRow, this);
        rethrow();
        if (status != 0)
            throw FileError(pricelisttext::unclosedQuote(where()));
    }

private:
    // Holds no line end, or ends with the only one.
    void feedSegment(const char* data, qsizetype size) {
        const char last = data[size - 1];
        const qsizetype content = isTerminator(last) ? size - 1 : size;
        // A record begins at the first byte that libcsv does not skip as blank.
        if (m_recordLine == 0 && std::any_of(data, data + content, [this](char c) {
                return (c != ' ' && c != '\t') || c == m_separator;
            }))
            m_recordLine = m_line;

        const size_t used = csv_parse(&m_parser, data, size_t(size), onField, onRow, this);
        rethrow();
        if (used != size_t(size)) {
            const int error = csv_error(&m_parser);
            if (error == CSV_EPARSE)
                throw FileError(
                    pricelisttext::misplacedQuote(pricelisttext::atLine(m_name, m_line)));
            throw FileError(
                pricelisttext::cannotRead(m_name, QString::fromUtf8(csv_strerror(error))));
        }
        // A character takes at most three bytes of UTF-8 per UTF-16 unit.
        if (m_parser.entry_pos > size_t(m_limits.cellChars) * 3)
            throw FileError(pricelisttext::cellTooLong(where(), m_limits.cellChars));

        // CR LF ends one line; so do CR and LF alone.
        if (last == '\n' && !(m_afterCr && size == 1))
            ++m_line;
        else if (last == '\r')
            ++m_line;
        m_afterCr = last == '\r';
    }

    QString where() const {
        return pricelisttext::atLine(m_name, m_recordLine ? m_recordLine : m_line);
    }

    // libcsv is C: nothing may be thrown through it, so the callbacks keep what they
    // throw until it returns.
    template <typename F> void guarded(F&& f) {
        if (m_error)
            return;
        try {
            f();
        } catch (...) {
            m_error = std::current_exception();
        }
    }
    void rethrow() {
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

    static void onField(void* data, size_t size, void* self) {
        auto* p = static_cast<CsvParser*>(self);
        p->guarded([&] {
            if (p->m_row.size() >= p->m_limits.columns)
                throw FileError(pricelisttext::tooManyColumns(p->where(), p->m_limits.columns));
            QString text = p->m_decode(static_cast<const char*>(data), qsizetype(size));
            if (text.size() > p->m_limits.cellChars)
                throw FileError(pricelisttext::cellTooLong(p->where(), p->m_limits.cellChars));
            p->m_row.append(std::move(text));
        });
    }

    static void onRow(int, void* self) {
        auto* p = static_cast<CsvParser*>(self);
        p->guarded([&] {
            const int line = p->m_recordLine ? p->m_recordLine : p->m_line;
            p->m_recordLine = 0;
            p->m_builder.addRow(std::exchange(p->m_row, {}), line);
        });
    }

    csv_parser m_parser{};
    FieldDecoder m_decode;
    QString m_name;
    TableLimits m_limits;
    TableBuilder m_builder;
    char m_separator;
    QStringList m_row;
    int m_line = 1;       // the line of the next byte
    int m_recordLine = 0; // where the record being read began; 0 between records
    bool m_afterCr = false;
    std::exception_ptr m_error;
};

// The number of fields of each of the first records, split at separator.
std::vector<int> fieldCounts(QByteArrayView sample, char separator) {
    struct Counts {
        std::vector<int> rows;
        int fields = 0;
    } counts;
    csv_parser parser{};
    if (csv_init(&parser, 0) != 0)
        return {};
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    csv_parse(
        &parser, sample.data(), size_t(sample.size()),
        [](void*, size_t, void* c) { ++static_cast<Counts*>(c)->fields; },
        [](int, void* c) {
            auto* counts = static_cast<Counts*>(c);
            if (counts->rows.size() < size_t(kSampleRecords))
                counts->rows.push_back(counts->fields);
            counts->fields = 0;
        },
        &counts);
    csv_free(&parser); // a record cut off by the end of the sample is not counted
    return counts.rows;
}

// The separator that splits the first records into the same number of fields (more than
// one) most often; on a tie, the one of more fields, then the first of ';' ',' tab.
char detectSeparator(QByteArrayView sample) {
    char best = kSeparators[0];
    std::pair<int, int> bestScore{0, 0};
    for (char separator : kSeparators) {
        std::map<int, int> frequency;
        for (int n : fieldCounts(sample, separator))
            if (n > 1)
                ++frequency[n];
        std::pair<int, int> score{0, 0};
        for (const auto& [fields, times] : frequency)
            score = std::max(score, std::pair<int, int>{times, fields});
        if (score > bestScore) {
            bestScore = score;
            best = separator;
        }
    }
    return best;
}

} // namespace

SheetTable ReadCsvBytes(const QByteArray& bytes, const CsvOptions& options,
                        const QString& nameForErrors, const TableLimits& limits) {
    if (bytes.size() > limits.fileBytes)
        throw FileError(pricelisttext::fileTooLarge(nameForErrors, limits.fileBytes));
    const TextLayout layout = textLayout(bytes, options.encoding);
    const QByteArrayView body = QByteArrayView(bytes).sliced(layout.markBytes);

    SheetTable table;
    table.encoding = layout.encoding;
    const QChar given = options.separator;
    if (!given.isNull() && !std::count(kSeparators.begin(), kSeparators.end(), given.unicode()))
        throw UserError(pricelisttext::badSeparator());

    if (layout.encoding == TextEncoding::Utf16) {
        const auto form = layout.bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE;
        QStringDecoder decoder(form);
        const QString sample =
            QStringDecoder(form)(body.first(std::min(body.size(), 2 * kSampleBytes)));
        const char separator =
            given.isNull() ? detectSeparator(sample.toUtf8()) : char(given.unicode());
        table.separator = QChar(char16_t(separator));
        CsvParser parser(separator, fromUtf8, nameForErrors, limits, table);
        for (qsizetype at = 0; at < body.size(); at += kSampleBytes) {
            const QByteArray utf8 =
                QString(decoder(body.sliced(at, std::min(kSampleBytes, body.size() - at))))
                    .toUtf8();
            parser.feed(utf8.constData(), utf8.size());
        }
        parser.finish();
        return table;
    }

    const char separator = given.isNull()
                               ? detectSeparator(body.first(std::min(body.size(), kSampleBytes)))
                               : char(given.unicode());
    table.separator = QChar(char16_t(separator));
    CsvParser parser(separator,
                     layout.encoding == TextEncoding::Windows1251 ? fromWindows1251 : fromUtf8,
                     nameForErrors, limits, table);
    parser.feed(body.data(), body.size());
    parser.finish();
    return table;
}

SheetTable ReadCsvBytes(const QByteArray& bytes, const CsvOptions& options,
                        const QString& nameForErrors) {
    return ReadCsvBytes(bytes, options, nameForErrors, TableLimits());
}

} // namespace dm
