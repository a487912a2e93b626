/*
 * Builds a libxlsxwriter workbook in a file and reads it back as bytes. BuildXlsxBytes makes a
 * private temporary folder and gives the callback a path and a scratch folder. The callback then
 * creates an XlsxWorkbook, adds sheets, writes cells through XlsxSheetWriter and calls close.
 * Every libxlsxwriter status goes through check and becomes a FileError naming the path, and a
 * workbook destroyed before close is freed without writing anything.
 */
#include "export/xlsxworkbook.h"

#include "app/errors.h"
#include "app/langtext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace dm {

namespace {

[[noreturn]] void failed(const QString& path, lxw_error error) {
    throw FileError(LangText(u"Text", u"CannotWriteFile", u"Cannot write the file") +
                    QStringLiteral(": ") + QDir::toNativeSeparators(path) + QStringLiteral(" (") +
                    QString::fromUtf8(lxw_strerror(error)) + u')');
}

} // namespace

XlsxWorkbook::XlsxWorkbook(const QString& path, const QString& tmpdir)
    : m_path(path), m_tmpdir(QFile::encodeName(tmpdir)) {
    // Zero-initialised options keep libxlsxwriter's defaults apart from tmpdir, which points into
    // m_tmpdir, a member that lives as long as the workbook.
    lxw_workbook_options options{};
    options.tmpdir = m_tmpdir.data();
    m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    // workbook_new_opt returns no error code, so a null workbook is reported as a failed
    // allocation.
    if (!m_book)
        failed(path, LXW_ERROR_MEMORY_MALLOC_FAILED);
}

XlsxWorkbook::~XlsxWorkbook() {
    if (m_book)
        lxw_workbook_free(m_book); // given up: nothing is written
}

lxw_worksheet* XlsxWorkbook::addSheet() {
    lxw_worksheet* sheet = workbook_add_worksheet(m_book, nullptr);
    if (!sheet)
        failed(m_path, LXW_ERROR_MEMORY_MALLOC_FAILED);
    return sheet;
}

void XlsxWorkbook::check(lxw_error error) const {
    if (error != LXW_NO_ERROR)
        failed(m_path, error);
}

void XlsxWorkbook::close() {
    // m_book is cleared before workbook_close, which frees the workbook even when it fails. The
    // destructor therefore does not free it a second time when check throws.
    lxw_workbook* book = m_book;
    m_book = nullptr;
    check(workbook_close(book));
}

void XlsxSheetWriter::text(lxw_row_t row, lxw_col_t col, const QString& value, lxw_format* format) {
    // An empty value with a format is still written, so the cell keeps its formatting.
    if (value.isEmpty() && !format)
        return;
    m_utf8 = value.toUtf8();
    m_book.check(worksheet_write_string(m_sheet, row, col, m_utf8.constData(), format));
}

void XlsxSheetWriter::number(lxw_row_t row, lxw_col_t col, std::optional<double> value,
                             lxw_format* format) {
    if (!value || !std::isfinite(*value))
        return;
    m_book.check(worksheet_write_number(m_sheet, row, col, *value, format));
}

QByteArray
BuildXlsxBytes(const std::function<void(const QString& path, const QString& tmpdir)>& write) {
    QTemporaryDir dir;
    if (!dir.isValid())
        throw FileError(LangText(u"Text", u"CannotCreateFolder", u"Cannot create the folder") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(QDir::tempPath()));
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    // The callback must leave a complete file at path, normally through XlsxWorkbook::close. The
    // folder and everything in it is removed when dir goes out of scope, after the bytes are read.
    write(path, dir.path());
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(LangText(u"Text", u"CannotReadFile", u"Cannot read the file") +
                        QStringLiteral(": ") + QDir::toNativeSeparators(path));
    return f.readAll();
}

} // namespace dm
