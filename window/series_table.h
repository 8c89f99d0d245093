#pragma once

// The series table as a model: a row a run in sweep order, the values
// varied first (two in a grid), then the summary's columns that the table
// shows. The model holds each row's record, shared and never changed; no
// cell is stored: each is read from the record as the view asks for it, so
// that a grid of 100,000 rows begins at once.

#include "jobs/study_output.h"
#include "jobs/sweep.h"
#include "text/summary_columns.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A number the table shows: the inputs in the shortest text that reads back
// to the same double, the results to six significant digits.
QString InputText(double value, const std::string& separator);
QString ResultText(double value, const QString& separator);

class TSeriesTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The numbers written with `decimalSeparator`.
    explicit TSeriesTableModel(const QString& decimalSeparator, QObject* parent = nullptr);

    // A new series: `rows` rows, one a run by sweep index, every run waiting.
    // `titles` head the values varied, one for each of `axes`.
    void Begin(const std::vector<TSweepAxis>& axes, const QStringList& titles, const TStudyOptions& options,
               std::size_t rows);

    // The result of run `index` has arrived; none: the run was cut short by a stop.
    void ResultShown(std::size_t index, std::shared_ptr<const TStudyRecord> result);
    // The series has ended: the runs that still wait never began, or, with
    // `failure` (how they ended) not empty, a failure kept them from it.
    void Ended(const std::string& failure = std::string());

    // The summary columns shown, after the values varied.
    const std::vector<const TSummaryColumn*>& Columns() const { return columns_; }
    // The view's column of `field`, or -1 when the table does not show it.
    int ColumnOf(TSummaryField field) const;
    // The column of how a run ended.
    int StatusColumn() const { return static_cast<int>(axes_.size()); }
    // The text of the status cell of run `index`.
    QString StatusText(std::size_t index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    enum TRowState : unsigned char { rsWaiting, rsStopped, rsNotBegun, rsKeptFromStart };

    QVariant SummaryData(std::size_t row, const TSummaryColumn& column, int role) const;

    TStudyRecords results_; // by sweep index; none while a run waits
    QString decimalSeparator_;
    std::string decimalSeparatorUtf8_;
    std::vector<TSweepAxis> axes_;
    QStringList titles_;
    std::vector<const TSummaryColumn*> columns_;
    std::vector<unsigned char> state_; // of each run without a result
    QString failure_;                  // what kept the runs from their start
};
