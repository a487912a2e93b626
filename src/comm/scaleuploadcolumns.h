#pragma once

#include "comm/scaleuploadstates.h"
#include "db/datasets.h"

#include <QIdentityProxyModel>

namespace dm {

// The scales list as its grid shows it: every column of the list passes through as it is
// (edits included), and two read-only columns follow, looked up by the row's address:
// the scale's last upload and whether it is pending. A row whose address has no mark
// (a scale added after the marks were read) shows both empty.
class ScaleUploadColumns : public QIdentityProxyModel {
    Q_OBJECT
public:
    enum Column { LastUpload = ScalesDataSet::AddedByHand + 1, Pending };

    using QIdentityProxyModel::QIdentityProxyModel;

    void setMarks(ScaleUploadMarks marks);
    const ScaleUploadMarks& marks() const { return m_marks; }
    // The texts of the appended columns are read again (the language changed).
    void retranslate();

    void setSourceModel(QAbstractItemModel* source) override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QItemSelection mapSelectionToSource(const QItemSelection& selection) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // A scale of the list was given another keypad in the grid: what it is sent changed.
    void keypadChanged();

private:
    int sourceColumns() const;
    bool isAppended(const QModelIndex& index) const;
    QVariant appendedData(int row, int column, int role) const;
    void appendedColumnsChanged();
    QMetaObject::Connection m_sourceRows;

    ScaleUploadMarks m_marks;
};

} // namespace dm
