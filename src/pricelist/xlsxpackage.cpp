/*
 * Opens an XLSX zip package held in memory with libzip and streams its parts as XML. XlsxPackage
 * owns the archive and a running count of unpacked bytes. Each Stream opens one part, checks the
 * directory's size for it against what is left of the limit, then adds the real bytes of every
 * chunk it reads. PartXml wraps a Stream with an incremental QXmlStreamReader, feeding it one
 * chunk whenever it runs dry, and has helpers that read or skip a whole element. Failures throw
 * FileError naming the file and, where there is one, the part.
 */
#include "pricelist/xlsxpackage.h"

#include "app/errors.h"
#include "pricelist/pricelisttexts.h"

#include <zip.h>

namespace dm {

namespace {

constexpr zip_uint64_t kChunkBytes = 64 * 1024;

QString zipErrorText(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

// Office writers escape characters XML cannot hold as _xHHHH_.
QString unescapeOoxml(QString text) {
    // Without "_x" nothing can be escaped, so the text is returned as it is.
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape needs seven characters, as in "_x000D_", which gives U+000D. When the four
        // middle characters are not hex, the underscore is kept and the rest is copied as plain
        // text.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const ushort code = QStringView(text).sliced(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out.append(QChar(code));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

} // namespace

XlsxPackage::XlsxPackage(const QByteArray& bytes, const QString& name, qint64 unpackedLimit)
    : m_name(name), m_limit(unpackedLimit) {
    zip_error_t error;
    zip_error_init(&error);
    // The buffer is referenced rather than copied, so bytes must stay alive as long as the package
    // does.
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (source)
        m_archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_archive) {
        const QString reason = zipErrorText(&error);
        // When opening fails, the source still belongs to this code and must be freed here; on
        // success the archive owns it.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        throw FileError(pricelisttext::notWorkbook(name, reason));
    }
    zip_error_fini(&error);
    if (zip_get_num_entries(m_archive, 0) <= 0) {
        // The constructor is about to throw, so the destructor will not run; the archive is
        // discarded here instead.
        zip_discard(m_archive);
        zip_error_init_with_code(&error, ZIP_ER_NOZIP);
        const QString reason = zipErrorText(&error);
        zip_error_fini(&error);
        throw FileError(pricelisttext::notWorkbook(name, reason));
    }
}

XlsxPackage::~XlsxPackage() {
    zip_discard(m_archive);
}

qint64 XlsxPackage::find(const QString& part) const {
    // zip_name_locate gives -1 when there is no such entry.
    return zip_name_locate(m_archive, part.toUtf8().constData(), ZIP_FL_NOCASE);
}

void XlsxPackage::count(const QString& part, qint64 bytes) {
    // Compared against what is left rather than by adding, so the total cannot overflow. With 12
    // MB left, a 20 MB piece throws.
    if (bytes > m_limit - m_unpacked)
        throw FileError(pricelisttext::unpackedTooLarge(m_name, part, m_limit));
    m_unpacked += bytes;
}

XlsxPackage::Stream::Stream(XlsxPackage& package, const QString& part)
    : m_package(package), m_part(part) {
    const qint64 index = package.find(part);
    if (index < 0)
        throw FileError(pricelisttext::partMissing(package.name(), part));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(package.m_archive, zip_uint64_t(index), 0, &stat) < 0)
        throw FileError(pricelisttext::partDamaged(package.name(), part,
                                                   zipErrorText(zip_get_error(package.m_archive))));
    // The directory's word first; the bytes themselves are counted as they come.
    if ((stat.valid & ZIP_STAT_SIZE) && (stat.size > zip_uint64_t(package.m_limit) ||
                                         qint64(stat.size) > package.m_limit - package.m_unpacked))
        throw FileError(pricelisttext::unpackedTooLarge(package.name(), part, package.m_limit));
    m_file = zip_fopen_index(package.m_archive, zip_uint64_t(index), 0);
    if (!m_file)
        throw FileError(pricelisttext::partDamaged(package.name(), part,
                                                   zipErrorText(zip_get_error(package.m_archive))));
}

XlsxPackage::Stream::~Stream() {
    if (m_file)
        zip_fclose(m_file);
}

QByteArray XlsxPackage::Stream::read() {
    if (m_atEnd)
        return QByteArray();
    QByteArray chunk(qsizetype(kChunkBytes), Qt::Uninitialized);
    // Each call unpacks at most 64 KiB, and only the bytes actually read are counted. A part whose
    // directory size understates it therefore still stops at the limit.
    const zip_int64_t n = zip_fread(m_file, chunk.data(), kChunkBytes);
    if (n < 0)
        throw FileError(pricelisttext::partDamaged(m_package.name(), m_part,
                                                   zipErrorText(zip_file_get_error(m_file))));
    m_package.count(m_part, n);
    // Once a read returns nothing, later calls return empty without touching the file again.
    m_atEnd = n == 0;
    chunk.truncate(qsizetype(n));
    return chunk;
}

PartXml::PartXml(XlsxPackage& package, const QString& part)
    : m_package(package), m_stream(package, part) {}

QXmlStreamReader::TokenType PartXml::next() {
    for (;;) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token != QXmlStreamReader::Invalid)
            return token;
        // Running out of data shows as PrematureEndOfDocumentError; the next chunk is added and
        // reading resumes. When the part has no more bytes, or the error is of any other kind, the
        // part is damaged.
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
            const QByteArray more = m_stream.read();
            if (!more.isEmpty()) {
                m_xml.addData(more);
                continue;
            }
        }
        failDamaged(m_xml.errorString());
    }
}

QStringView PartXml::attribute(QStringView localName) const {
    // Matched by local name only, whatever the namespace; an absent attribute gives an empty view.
    for (const QXmlStreamAttribute& a : m_xml.attributes())
        if (a.name() == localName)
            return a.value();
    return {};
}

void PartXml::skipElement() {
    // Depth starts at 1 for the element already read. Nested start and end tags move it until the
    // element's own end tag brings it to 0.
    for (int depth = 1; depth > 0;) {
        const QXmlStreamReader::TokenType token = next();
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
        else if (token == QXmlStreamReader::EndDocument)
            return;
    }
}

QString PartXml::text(qsizetype cap) {
    QString out;
    for (int depth = 1; depth > 0;) {
        const QXmlStreamReader::TokenType token = next();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::Characters) {
            // Characters past the cap are dropped, but reading goes on to the end tag: with cap 5,
            // the pieces "abc" and "defg" give "abcde".
            if (out.size() < cap)
                out.append(m_xml.text().first(std::min(m_xml.text().size(), cap - out.size())));
        } else if (token == QXmlStreamReader::EndDocument) {
            break;
        }
    }
    return out;
}

QString PartXml::richText(qsizetype cap) {
    QString out;
    for (int depth = 1; depth > 0;) {
        const QXmlStreamReader::TokenType token = next();
        if (token == QXmlStreamReader::StartElement) {
            // text() reads a t element up to and including its end tag, so the depth does not
            // change for it. Other elements are entered, and the depth counts them.
            if (name() == u"t")
                out.append(text(cap - out.size()));
            else if (name() == u"rPh" || name() == u"phoneticPr")
                skipElement();
            else
                ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::EndDocument) {
            break;
        }
    }
    // Escapes are undone once, after all the runs are joined.
    return unescapeOoxml(std::move(out));
}

void PartXml::failDamaged(const QString& reason) const {
    throw FileError(pricelisttext::partDamaged(m_package.name(), m_stream.part(), reason));
}

} // namespace dm
