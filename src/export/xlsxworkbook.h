#pragma once

#include <QByteArray>
#include <QString>

#include <xlsxwriter.h>

#include <functional>
#include <optional>

namespace dm {

// A libxlsxwriter workbook owned until it is closed, so that an error on the way frees it
// and writes nothing. Errors throw FileError naming the path.
class XlsxWorkbook {
public:
    XlsxWorkbook(const QString& path, const QString& tmpdir);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    lxw_workbook* get() const { return m_book; }
    lxw_worksheet* addSheet(); // the next sheet, default name
    void check(lxw_error error) const;
    void close(); // writes the file

private:
    QString m_path;
    QByteArray m_tmpdir;
    lxw_workbook* m_book = nullptr;
};

// Writes cells of one sheet; an empty text without a format and a missing number leave
// the cell empty.
class XlsxSheetWriter {
public:
    XlsxSheetWriter(const XlsxWorkbook& book, lxw_worksheet* sheet)
        : m_book(book), m_sheet(sheet) {}

    void text(lxw_row_t row, lxw_col_t col, const QString& value, lxw_format* format = nullptr);
    // A value that is not a finite number has no spelling in a sheet: the cell stays empty.
    void number(lxw_row_t row, lxw_col_t col, std::optional<double> value,
                lxw_format* format = nullptr);

private:
    const XlsxWorkbook& m_book;
    lxw_worksheet* m_sheet;
    QByteArray m_utf8;
};

// The bytes of a workbook that write makes at the path it is given, in a private
// temporary folder that also takes libxlsxwriter's scratch files (libxlsxwriter writes to
// a file only). Throws FileError.
QByteArray
BuildXlsxBytes(const std::function<void(const QString& path, const QString& tmpdir)>& write);

} // namespace dm
