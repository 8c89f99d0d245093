/*
 * Serves the series table to a Qt view, working out each cell when the view asks for it. Begin
 * sets the size of the model and must come before results; ResultShown then fills rows in whatever
 * order runs end, and Ended settles the rows still waiting. data() reads a row's shared record if
 * there is one and otherwise falls back on the row's state byte. Columns are the axes first, then
 * the summary columns, so StatusColumn() is both the number of axes and the offset into columns_.
 */
#include "window/series_table.h"

#include "text/point_text.h"

#include <QBrush>
#include <QColor>

#include <utility>

namespace {

// A run that faulted or whose step was refused.
const QColor kFailedRowColour(255, 150, 150);

} // namespace

QString InputText(double value, const std::string& separator)
{
    return QString::fromStdString(ShortestNumberText(value, separator));
}

// With a comma as separator, 0.0012345678 gives "0,00123457" and 1234567 gives "1,23457e+06".
QString ResultText(double value, const QString& separator)
{
    return QString::number(value, 'g', 6).replace(QLatin1Char('.'), separator);
}

TSeriesTableModel::TSeriesTableModel(const QString& decimalSeparator, QObject* parent)
    : QAbstractTableModel(parent), decimalSeparator_(decimalSeparator),
      decimalSeparatorUtf8_(decimalSeparator.toStdString())
{
}

void TSeriesTableModel::Begin(const std::vector<TSweepAxis>& axes, const QStringList& titles,
                              const TStudyOptions& options, std::size_t rows)
{
    // The reset brackets every change of shape, since row and column counts both come from the
    // vectors replaced here; the view drops its old indexes and selection.
    beginResetModel();
    axes_ = axes;
    titles_ = titles;
    columns_ = TableSummaryColumns(options);
    results_.assign(rows, nullptr);
    state_.assign(rows, rsWaiting);
    failure_.clear();
    endResetModel();
}

void TSeriesTableModel::ResultShown(std::size_t index, std::shared_ptr<const TStudyRecord> result)
{
    // An index beyond the current grid is dropped, as the vectors have no row for it.
    if (index >= results_.size())
        return;
    const int row = static_cast<int>(index);
    if (!result) {
        state_[index] = rsStopped;
        // Only the status cell changes, for a row without a record shows nothing else but its
        // inputs. The parameter hides index(), hence this->.
        emit dataChanged(this->index(row, StatusColumn()), this->index(row, StatusColumn()));
        return;
    }
    results_[index] = std::move(result);
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
}

// Rows with a record may have their state rewritten too, which does not show: data() looks at the
// record first. Rows marked rsStopped keep that state.
void TSeriesTableModel::Ended(const std::string& failure)
{
    failure_ = QString::fromStdString(failure);
    for (unsigned char& state : state_) {
        if (state == rsWaiting)
            state = failure.empty() ? rsNotBegun : rsKeptFromStart;
    }
    // An empty table has no last row; the range would end at row -1.
    if (!results_.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(results_.size()) - 1, columnCount() - 1));
}

int TSeriesTableModel::ColumnOf(TSummaryField field) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i]->Field == field)
            return StatusColumn() + static_cast<int>(i);
    }
    return -1;
}

// Goes through data(), so it matches the cell shown; an index past the last row gives an empty
// string.
QString TSeriesTableModel::StatusText(std::size_t index) const
{
    return data(this->index(static_cast<int>(index), StatusColumn())).toString();
}

// A flat table: a valid parent is a cell, and cells have no children.
int TSeriesTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(results_.size());
}

int TSeriesTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(axes_.size() + columns_.size());
}

QVariant TSeriesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QVariant();
    if (section < StatusColumn())
        return titles_.value(section);
    return QString::fromUtf8(columns_[static_cast<std::size_t>(section - StatusColumn())]->Title);
}

QVariant TSeriesTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const auto row = static_cast<std::size_t>(index.row());
    const std::shared_ptr<const TStudyRecord>& result = results_[row];
    if (role == Qt::BackgroundRole) {
        // The colour covers the whole row. Without a record only a run kept from its start is red;
        // waiting, stopped and not begun rows stay plain.
        const bool failed = result ? result->Record.Outcome != TRunOutcome::Finished : state_[row] == rsKeptFromStart;
        return failed ? QVariant(QBrush(kFailedRowColour)) : QVariant();
    }
    if (index.column() < StatusColumn()) {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return QVariant();
        // At most 6 significant digits; the tooltip has the text the files
        // carry, so that a value typed back from it gives the same run.
        std::size_t i = row;
        // The row number is taken apart from the last axis, which varies fastest. With counts 3
        // and 4, row 7 gives 7 % 4 = 3 on the second axis, then 7 / 4 = 1 and 1 % 3 = 1 on the
        // first.
        for (std::size_t axis = axes_.size(); axis-- > 0;) {
            const std::size_t count = axes_[axis].Count;
            if (axis == static_cast<std::size_t>(index.column())) {
                const double value = SweepValue(axes_[axis], i % count);
                return role == Qt::DisplayRole ? QString::fromStdString(InputValueText(value, decimalSeparatorUtf8_))
                                               : InputText(value, decimalSeparatorUtf8_);
            }
            i /= count;
        }
        return QVariant();
    }
    const TSummaryColumn& column = *columns_[static_cast<std::size_t>(index.column() - StatusColumn())];
    if (!result) {
        if (index.column() != StatusColumn() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return QVariant();
        switch (static_cast<TRowState>(state_[row])) {
        case rsWaiting:
            return QString::fromStdString(WaitingText());
        case rsStopped:
            return QString::fromStdString(OutcomeText(TRunOutcome::Stopped));
        case rsNotBegun:
            return QString::fromStdString(NotBegunText());
        case rsKeptFromStart:
            return failure_;
        }
        return QVariant();
    }
    return SummaryData(row, column, role);
}

// Needs a record in the row, as it dereferences it unchecked; data() calls it only after that
// test.
QVariant TSeriesTableModel::SummaryData(std::size_t row, const TSummaryColumn& column, int role) const
{
    const bool number = column.Kind == TSummaryKind::Integer || column.Kind == TSummaryKind::Number;
    if (role == Qt::TextAlignmentRole)
        return number ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    // Runs are numbered from 1, rows from 0.
    const TSummaryValue value = SummaryValue(*results_[row], row + 1, column.Field);
    // A radius run that could sample no instant says why in its status's tooltip.
    if (column.Field == TSummaryField::Status && role == Qt::ToolTipRole) {
        const std::string why = NoSampleInstantText(results_[row]->Record.Inputs, decimalSeparatorUtf8_);
        if (!why.empty())
            return QString::fromStdString((value.Words.empty() ? value.Text : value.Words) + ": " + why);
    }
    switch (column.Kind) {
    case TSummaryKind::Integer:
        // A count is already shown whole, so it has no tooltip.
        return role == Qt::DisplayRole && value.Count ? QVariant(QString::number(*value.Count)) : QVariant();
    case TSummaryKind::Number:
        // Six digits to read; the tooltip and the files give every digit.
        if (!value.Number)
            return QString();
        return role == Qt::DisplayRole ? ResultText(*value.Number, decimalSeparator_)
                                       : InputText(*value.Number, decimalSeparatorUtf8_);
    case TSummaryKind::Word:
    case TSummaryKind::Quoted:
        // Words take precedence over Text, here as in the status tooltip above.
        return QString::fromStdString(value.Words.empty() ? value.Text : value.Words);
    }
    return QVariant();
}
