/*
 * Edits the cells of a goods grid. createEditor builds a pick list for the type column and
 * length-limited line edits elsewhere; setEditorData fills them, and setModelData saves through
 * the DataSet so that the goods checks run. A refused save records the cell and its text, and a
 * zero-delay timer then reopens the editor there, where setEditorData restores the refused text
 * instead of the stored one. m_editor tracks the open editor, so commitOpenEditor can save it on
 * demand and reopenRefused can tell whether one is already open. Barcode cells with a non-empty
 * check-digit warning get the warning colour and the warning as their tip.
 */
#include "editors/gui/goodsdelegate.h"

#include "db/datasets.h"
#include "editors/goodschecks.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolTip>

namespace dm::gui {

namespace {

// Characters a grid editor takes per field (the fields' own limits).
int editorLimit(int field) {
    // Indexed by dataset field, because the grid shows ProductsDataSet columns directly. Type and
    // any other field give 0, meaning no setMaxLength call.
    switch (field) {
    case ProductsDataSet::PLU:
        return 8;
    case ProductsDataSet::RVTName:
        return 32;
    case ProductsDataSet::Price:
        return 30;
    case ProductsDataSet::Barcode:
        return kMaxBarcodeLength;
    default:
        return 0;
    }
}

// Reads the text from either kind of editor this delegate creates; any other widget gives an empty
// string.
QString editorText(const QWidget* editor) {
    if (const auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->currentText();
    if (const auto* line = qobject_cast<const QLineEdit*>(editor))
        return line->text();
    return QString();
}

} // namespace

GoodsItemDelegate::GoodsItemDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), m_view(view) {}

QString GoodsItemDelegate::cellWarning(const QModelIndex& index) {
    // Only barcode cells can carry a warning, and a non-empty warning text is what marks one.
    if (index.column() != ProductsDataSet::Barcode)
        return QString();
    return BarcodeCheckDigitWarning(index.data(Qt::EditRole).toString());
}

void GoodsItemDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    // The base options are filled first, then the alignment and background are overridden. The
    // warning is worked out again on every paint from the cell's edit value.
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == ProductsDataSet::Barcode)
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    if (!cellWarning(index).isEmpty())
        option->backgroundBrush = QColor(kWarningColour);
}

bool GoodsItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Only tooltip events on cells with a warning are handled here; all others fall through to the
    // base class.
    if (event && event->type() == QEvent::ToolTip) {
        if (const QString warning = cellWarning(index); !warning.isEmpty()) {
            QToolTip::showText(event->globalPos(), warning, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QWidget* GoodsItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    QWidget* editor = nullptr;
    if (index.column() == ProductsDataSet::Type) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("TypePickList"));
        // Without a typeWords callback, the pick list starts empty, though setEditorData may still
        // insert the cell's word.
        if (typeWords)
            combo->addItems(typeWords());
        editor = combo;
    } else {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        // A limit of 0 leaves QLineEdit's default maximum length in place.
        if (const int limit = editorLimit(index.column()); limit > 0)
            line->setMaxLength(limit);
        if (index.column() == ProductsDataSet::PLU)
            line->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), line));
        if (index.column() == ProductsDataSet::Barcode)
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor = line;
    }
    // Remembered so that commitOpenEditor and reopenRefused can find the open editor. QPointer
    // clears it if the widget is deleted.
    m_editor = editor;
    return editor;
}

namespace {

// The text an editor starts from. The type pick list starts from the word the cell
// shows: the current language's word also for a word saved under another language.
QString cellText(const QModelIndex& index) {
    // All other columns start from the stored edit value.
    return index.data(index.column() == ProductsDataSet::Type ? Qt::DisplayRole : Qt::EditRole)
        .toString();
}

} // namespace

void GoodsItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    QString text = cellText(index);
    // Only the reopened editor of the refused cell gets the refused text, and only once: the index
    // is cleared, so a later edit shows the stored value.
    if (m_refusedIndex.isValid() && m_refusedIndex == index) {
        text = m_refusedText; // back to what was typed before the refusal
        m_refusedIndex = QPersistentModelIndex();
    }
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        int i = combo->findText(text);
        if (i < 0 && !text.isEmpty()) {
            // A word no language knows: shown, so that the cell does not seem changed.
            combo->insertItem(0, text);
            i = 0;
        }
        // When nothing is found and the text is empty, i is -1 and the first item is selected.
        combo->setCurrentIndex(std::max(i, 0));
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
    }
}

void GoodsItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    // A message box shown by the checks takes the focus from the editor, which commits
    // it again; one save at a time.
    if (m_saving)
        return;
    // Reset when this call returns, including when an exception leaves it.
    QScopedValueRollback<bool> guard(m_saving, true);
    const QString text = editorText(editor);
    // For the type column, this compares against the shown word, so leaving the pick list
    // unchanged saves nothing.
    if (text == cellText(index))
        return; // nothing changed, nothing to store: a stored word keeps its language
    auto* goods = qobject_cast<DataSet*>(model);
    bool stored = false;
    if (goods) {
        try {
            // The field name comes from the column's position in fields(); QList::value gives an
            // empty name for a column outside the list.
            goods->post(index.row(), {{goods->fields().value(index.column()), text}});
            stored = true;
        } catch (const GoodsRefused&) {
            // Its messages have been shown.
        } catch (const UserError& e) {
            if (reportError)
                reportError(e.text());
        }
    } else {
        // For any other model, the value is set directly and the returned bool decides whether it
        // was stored.
        stored = model->setData(index, text, Qt::EditRole);
    }
    if (stored) {
        // saved is a signal on a non-const object, hence the const_cast inside this const
        // override.
        emit const_cast<GoodsItemDelegate*>(this)->saved(index);
        return;
    }
    // Both a GoodsRefused and a reported UserError arrive here, keep the typed text and reopen the
    // editor.
    m_refusedIndex = QPersistentModelIndex(index);
    m_refusedText = text;
    // Deferred until control returns to the event loop, after the view has finished closing the
    // current editor.
    QTimer::singleShot(0, const_cast<GoodsItemDelegate*>(this), &GoodsItemDelegate::reopenRefused);
}

void GoodsItemDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Forgets the editor only if it is the one being destroyed, so a newer editor stays tracked.
    if (m_editor == editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void GoodsItemDelegate::reopenRefused() {
    // Does nothing if the refusal has been cleared or an editor is already open again.
    if (!m_refusedIndex.isValid() || m_editor)
        return;
    const QModelIndex index = m_refusedIndex;
    m_view->setCurrentIndex(index);
    m_view->edit(index);
    // If the view did not open an editor, the refusal is dropped, so commitOpenEditor stops
    // reporting it.
    if (!m_editor)
        m_refusedIndex = QPersistentModelIndex();
}

bool GoodsItemDelegate::commitOpenEditor() {
    if (QWidget* editor = m_editor) {
        // commitData runs setModelData through the view; closeEditor then closes the editor, and
        // after a refusal the reopen is already queued.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // Whether the save succeeded is read back from m_refusedIndex, which setModelData sets only on
    // failure.
    return !m_refusedIndex.isValid();
}

} // namespace dm::gui
