#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

struct zip;
struct zip_file;

namespace dm {

// The zip package of a workbook, read from memory. Every byte unpacked from it counts
// against one limit, checked on the sizes its directory gives before a part is opened
// and again on the bytes as they come, since a directory can lie. Errors throw FileError
// naming the file and the part.
class XlsxPackage {
public:
    XlsxPackage(const QByteArray& bytes, const QString& name, qint64 unpackedLimit);
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage&) = delete;
    XlsxPackage& operator=(const XlsxPackage&) = delete;

    const QString& name() const { return m_name; }
    // The entry of a part name (case aside, as part names are), or -1.
    qint64 find(const QString& part) const;

    // One part as it is unpacked, piece by piece.
    class Stream {
    public:
        Stream(XlsxPackage& package, const QString& part); // throws when it is missing
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        // The next piece; empty at the end.
        QByteArray read();
        const QString& part() const { return m_part; }

    private:
        XlsxPackage& m_package;
        QString m_part;
        zip_file* m_file = nullptr;
        bool m_atEnd = false;
    };

private:
    void count(const QString& part, qint64 bytes);

    QString m_name;
    qint64 m_limit;
    qint64 m_unpacked = 0;
    zip* m_archive = nullptr;
};

// A part's XML read as a stream: the reader is given more of the part whenever it runs
// out, so a large sheet is never held whole. Text may come in several pieces.
class PartXml {
public:
    PartXml(XlsxPackage& package, const QString& part);

    // The next token; EndDocument at the end. Throws FileError for a part that is not
    // well-formed.
    QXmlStreamReader::TokenType next();
    QStringView name() const { return m_xml.name(); }
    QStringView attribute(QStringView localName) const;
    const QXmlStreamAttributes attributes() const { return m_xml.attributes(); }
    // After a start element: past its end element.
    void skipElement();
    // After a start element: the characters up to its end (those of its children too),
    // at most cap of them.
    QString text(qsizetype cap);
    // After a start element of rich text (si, is): its text runs joined, phonetic runs left
    // out, at most cap characters.
    QString richText(qsizetype cap);

    [[noreturn]] void failDamaged(const QString& reason) const;
    const QString& part() const { return m_stream.part(); }

private:
    XlsxPackage& m_package;
    XlsxPackage::Stream m_stream;
    QXmlStreamReader m_xml;
};

} // namespace dm
