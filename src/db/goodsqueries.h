#pragma once

#include "db/sqlstatement.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// The statements on the goods table that run outside its dataset: the duplicate
// checks, the next free PLU, the bulk writes of the importers and the reprice.
// Records hold the ProductsDataSet fields in order (ID, PLU, RVTName, Type, Price,
// Barcode).
namespace dm {

// Whether another goods row holds a PLU or a barcode; each statement is prepared on its
// first use and kept. Failures throw DataError with the engine's text.
class GoodsDuplicates {
public:
    explicit GoodsDuplicates(QSqlDatabase db);
    // Rows other than the one with ID exceptId (0: a row not stored yet) count.
    bool pluTaken(qint64 plu, qint64 exceptId);
    bool barcodeTaken(const QString& barcode, qint64 exceptId);

private:
    QSqlDatabase m_db;
    std::unique_ptr<sql::Statement> m_plu;
    std::unique_ptr<sql::Statement> m_barcode;
};

// The highest PLU stored (0 when there are no goods) and the number of goods rows;
// failures throw DataError with the engine's text.
qint64 highestStoredPlu(const QSqlDatabase& db);
qint64 storedGoodsCount(const QSqlDatabase& db);

// Every goods record in the order the table gives them.
QList<QVariantList> readAllGoods(const QSqlDatabase& db);

// One goods record by its ID; none when no row has it.
class GoodsById {
public:
    explicit GoodsById(const QSqlDatabase& db);
    std::optional<QVariantList> read(qint64 id);

private:
    sql::Statement m_read;
};

// The name of the first goods row with a PLU (empty when there is none).
class GoodsNames {
public:
    explicit GoodsNames(const QSqlDatabase& db);
    QString nameOf(qint64 plu);

private:
    sql::Statement m_read;
};

// The bulk writes of one import or change of the goods, each prepared on its first use
// and kept. Failures throw DataError naming the table.
class GoodsWrites {
public:
    // updatedFields: the ProductsDataSet fields update() writes (Name, Type, Price,
    // Barcode), in any order; none makes update() do nothing.
    GoodsWrites(const QSqlDatabase& db, QList<int> updatedFields = {});
    ~GoodsWrites();

    void removeAll();
    void remove(qint64 id);
    // A new row of the record's PLU, RVTName, Type, Price and Barcode; its ID is the
    // table's next.
    void insert(const QVariantList& record);
    // The updated fields of the stored row with the record's ID.
    void update(const QVariantList& record);
    // The price of the row with ID id.
    void setPrice(qint64 id, const QVariant& price);

private:
    template <typename MakeText>
    sql::Statement& statement(std::unique_ptr<sql::Statement>& kept, const MakeText& text);

    QSqlDatabase m_db;
    QList<int> m_updated;
    std::unique_ptr<sql::Statement> m_insert;
    std::unique_ptr<sql::Statement> m_update;
    std::unique_ptr<sql::Statement> m_remove;
    std::unique_ptr<sql::Statement> m_price;
};

} // namespace dm
