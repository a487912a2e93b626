#pragma once

// A Russian price list as accounting programs write it: Windows-1251, fields between
// semicolons, decimal commas, CR LF line ends.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dm::test {

// The Cyrillic letters, Ё, ё, № and «» of Windows-1251; ASCII as it is.
inline QByteArray toWindows1251(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            out.append(char(u));
        else if (u >= 0x0410 && u <= 0x044F)
            out.append(char(0xC0 + (u - 0x0410)));
        else if (u == 0x0401)
            out.append(char(0xA8));
        else if (u == 0x0451)
            out.append(char(0xB8));
        else if (u == 0x2116)
            out.append(char(0xB9));
        else if (u == 0x00AB)
            out.append(char(0xAB));
        else if (u == 0x00BB)
            out.append(char(0xBB));
        else
            out.append('?');
    }
    return out;
}

inline QByteArray russianPriceList(const QStringList& lines) {
    return toWindows1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// A header in Russian and three goods, one of them with a comma in its name.
inline const QStringList& russianGoodsLines() {
    static const QStringList lines = {
        QStringLiteral("Код;Наименование;Тип;Цена;Штрихкод"),
        QStringLiteral("1;Молоко 3,2%;шт;89,90;4600000000017"),
        QStringLiteral("2;Хлеб «Бородинский»;шт;45,50;"),
        QStringLiteral("15;Сыр Российский;кг;612,00;"),
    };
    return lines;
}

} // namespace dm::test
