// The series window: its rows against the command-line program's summary
// and against single runs, fault rows, stopping, bad entries and the keyboard.

#include "jobs/run_record.h"
#include "orbit/point_series.h"
#include "orbit/run.h"
#include "text/curve_csv.h"
#include "text/point_text.h"
#include "tests/support/window_test_support.h"
#include "window/Unit1.h"
#include "window/chart.h"
#include "window/kept_curves.h"
#include "window/series_link.h"
#include "window/series_table.h"
#include "window/series_window.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QShortcut>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <qcustomplot.h>

namespace {

// The form's fields for quick runs: a step of 200 s, about 12,000 steps a run.
const QStringList kQuickFields{"0.005", "200", "1.57", "0.0"};

// What kestrova-run writes with `arguments`; empty unless it ends with `exitCode`.
QString CommandLineOutput(const QStringList& arguments, int exitCode)
{
    // Nothing is thrown or reported here: a program that fails to start, takes over 60 s or ends
    // with another exit code gives an empty string, and the caller's comparison with a non-empty
    // text then fails.
    QProcess program;
    // Three jobs make the program work in parallel, so a match with the window's text also shows
    // that the order in which runs end does not reach the output.
    program.start(QStringLiteral(KESTROVA_RUN_PROGRAM), arguments + QStringList{"--jobs", "3"});
    if (!program.waitForFinished(60000) || program.exitCode() != exitCode)
        return QString();
    // Standard output alone is compared; what the program writes to standard error is left out.
    return QString::fromUtf8(program.readAllStandardOutput());
}

// A series window over a form with quick fields; closes the boxes Start shows.
struct TSeriesFixture {
    // The form is declared first because members are built in this order and the window is linked
    // to it. The window is held by reference, so the fixture does not delete it.
    TForm1 Form{QStringLiteral(".")};
    TSeriesWindow& Window{*LinkSeriesWindow(Form)};

    // Edit2 receives 200 as the step. Tests that need longer runs lower it afterwards: 20 gives
    // about 120,000 steps a run and 2 about 1,200,000.
    TSeriesFixture() { SetFields(Form, kQuickFields); }

    void Enter(int parameter, const QString& from, const QString& to, const QString& count)
    {
        Window.ParameterBox()->setCurrentIndex(parameter);
        Window.FromEdit()->setText(from);
        Window.ToEdit()->setText(to);
        Window.CountEdit()->setText(count);
    }

    // Starts and waits for the end of the series; what Start showed in boxes.
    TShownBox RunToEnd()
    {
        QSignalSpy ended(&Window, &TSeriesWindow::SeriesEnded);
        const TShownBox shown = Press(Window.StartButton());
        if (Window.IsRunning())
            ended.wait(60000);
        return shown;
    }

    // Shows the window with the keyboard's focus.
    bool ShowActive()
    {
        // Focus and shortcuts work only in an active window, so tests that send keys call this
        // first and check its result.
        Window.show();
        Window.activateWindow();
        return QTest::qWaitForWindowActive(&Window);
    }

    // Starts `count` runs over the starting angle at the step `step`.
    void StartAngles(const QString& step, const QString& count)
    {
        Form.Edit2()->setText(step);
        Enter(2, "0", "6", count);
        Window.Start();
    }

    QString Text(int row, int column) const
    {
        return CellText(Window.Table(), row, column);
    }
};

} // namespace

class TSeriesTest : public QObject {
    Q_OBJECT

private slots:
    void rowsAreTheCommandLineSummary_data();
    void rowsAreTheCommandLineSummary();
    void faultIsARedRow();
    void timeLeftWaitsForAComputedRun();
    void escapeStopsAndKeepsFinishedRows();
    void closingStops();
    void badEntriesStartNothing_data();
    void badEntriesStartNothing();
    void sameFromAndTo();
    void keyboard();
    void calculateWaitsForTheSeries();
    void selectedRowsAreKeptCurves();
    void saves();
    void accuracyColumnsAndErrorBars_data();
    void accuracyColumnsAndErrorBars();
    void standsOnItsOwn();
    void tableModelRows();
    void radiusRunWithoutSampleSaysWhy();
};

void TSeriesTest::rowsAreTheCommandLineSummary_data()
{
    // Each row must stream its values in this order and with these types, since QFETCH looks a
    // column up by name and checks its type.
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("modeButton");
    QTest::addColumn<bool>("driftOn");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("arguments");
    // The program ends with 0 when every run of the sweep finished. The two rows with a faulted or
    // refused run expect 1, though the output is still compared in full.
    QTest::addColumn<int>("exitCode");

    // Both ends are included, so the spacing is (to - from) / (count - 1): 6.2832 / 6 = 1.0472
    // here, giving 0, 1.0472 and so on up to 6.2832.
    QTest::newRow("angle, half-sum") << 2 << QStringList{"0", "6.2832", "7"} << "RadioButton3" << true << "200"
                                     << QStringList{"--sweep", "angle=0:6.2832:7", "--smooth"} << 0;
    // The inner values, -2 + 5/3 and -2 + 10/3, have no finite decimal form, so this row tests the
    // rounding of the first column and the full digits of its tooltip.
    QTest::newRow("velocity increment, radius, no drift")
        << 3 << QStringList{"-2", "3", "4"} << "RadioButton2" << false << "200"
        << QStringList{"--sweep", "dv=-2:3:4", "--mode", "axis-minus-radius", "--drift", "off"} << 0;
    // The middle run gets 0.0105. Without a half-sum there is no smoothed slope, so the checks
    // below read the raw slope's column.
    QTest::newRow("eccentricity, axis minus half-sum")
        << 0 << QStringList{"0.001", "0.02", "3"} << "RadioButton1" << true << "200"
        << QStringList{"--sweep", "eccentricity=0.001:0.02:3", "--mode", "axis-minus-half-sum"} << 0;
    // e = 1 faults as its start values are formed.
    QTest::newRow("eccentricity up to 1, half-sum") << 0 << QStringList{"0.5", "1", "3"} << "RadioButton3" << true
                                                    << "20"
                                                    << QStringList{"--sweep", "eccentricity=0.5:1:3", "--smooth"} << 1;
    // Steps that end before the first step.
    QTest::newRow("step, refused") << 1 << QStringList{"-100", "100", "3"} << "RadioButton3" << true << "200"
                                   << QStringList{"--sweep", "step=-100:100:3", "--smooth"} << 1;
}

// The table's file is kestrova-run's summary of the same sweep, byte for
// byte, and each run's points are those of one run of the same inputs.
void TSeriesTest::rowsAreTheCommandLineSummary()
{
    QFETCH(int, parameter);
    QFETCH(QStringList, entries);
    QFETCH(QString, modeButton);
    QFETCH(bool, driftOn);
    QFETCH(QString, step);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);

    TSeriesFixture f;
    f.Form.Edit2()->setText(step);
    f.Form.findChild<QRadioButton*>(modeButton)->setChecked(true);
    f.Form.CheckBox1()->setChecked(driftOn);
    f.Enter(parameter, entries[0], entries[1], entries[2]);
    QCOMPARE(f.RunToEnd().Shown, 0);

    const QStringList stepArguments = parameter == 1 ? QStringList{} : QStringList{"--step", step};
    const bool halfSum = modeButton == "RadioButton3";
    QCOMPARE(QString::fromStdString(SeriesSummaryCsv(f.Window.Results(), TStudyOptions{halfSum})),
             CommandLineOutput(arguments + stepArguments + QStringList{"--summary"}, exitCode));
    QCOMPARE(QString::fromStdString(CurveCsv(SeriesCurves(f.Window.Results()))),
             CommandLineOutput(arguments + stepArguments, exitCode));

    const int runs = entries[2].toInt();
    QCOMPARE(f.Window.Table()->model()->rowCount(), runs);
    int slopes = 0;
    for (int row = 0; row < runs; ++row) {
        const TStudyRecord& result = *f.Window.Results()[row];
        QCOMPARE(f.Text(row, 2).toULongLong(), result.Summary.Points);
        const std::optional<double> slope =
            halfSum ? result.Summary.SmoothedSlopeMetresPerDay : result.Summary.SlopeMetresPerDay;
        // Six digits to read, every digit in the tooltip; the input as the
        // text that reads back to the run's own value.
        const int slopeColumn = halfSum ? 4 : 3;
        const QString slopeText = CellText(f.Window.Table(), row, slopeColumn);
        QCOMPARE(slopeText.isEmpty(), !slope);
        if (slope) {
            QCOMPARE(slopeText, QString::number(*slope, 'g', 6));
            QVERIFY(CellText(f.Window.Table(), row, slopeColumn, Qt::ToolTipRole).toDouble() == *slope);
        }
        const double varied[] = {result.Record.Inputs.Eccentricity, result.Record.Inputs.Step,
                                 result.Record.Inputs.StartAngle, result.Record.Inputs.VelocityIncrement};
        // The input to 6 significant digits, every digit in the tooltip.
        QCOMPARE(f.Text(row, 0), QString::fromStdString(InputValueText(varied[parameter], ".")));
        QVERIFY(CellText(f.Window.Table(), row, 0, Qt::ToolTipRole).toDouble() == varied[parameter]);
        const bool finished = result.Record.Outcome == TRunOutcome::Finished;
        QCOMPARE(f.Text(row, 1) == QStringLiteral("готово"), finished);
        if (finished && slope)
            ++slopes;
        TMemorySeries single;
        bool failed = false;
        try {
            RunCalculation(result.Record.Inputs, single);
        } catch (const std::exception& error) {
            failed = true;
            QCOMPARE(error.what(), result.Record.Message);
        }
        QCOMPARE(failed, !finished);
        QVERIFY(SamePoints(result.Record.Points, single.Points()));
    }
    QCOMPARE(f.Window.SlopeGraph()->dataCount(), slopes);
    QCOMPARE(f.Window.Progress()->value(), runs);
}

void TSeriesTest::faultIsARedRow()
{
    TSeriesFixture f;
    f.Form.Edit2()->setText("20");
    f.Enter(0, "0.5", "1", "3");
    QCOMPARE(f.RunToEnd().Shown, 0);

    QVERIFY(f.Text(2, 1).startsWith(QStringLiteral("сбой: ")));
    QVERIFY(f.Text(2, 1).size() > 6);
    QCOMPARE(f.Window.Results()[2]->Record.Outcome, TRunOutcome::Faulted);
    const QColor faultRow = f.Window.Table()->model()->index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color();
    QVERIFY(faultRow.red() == 255 && faultRow.green() < 200 && faultRow.blue() < 200);
    for (int row : {0, 1}) {
        QCOMPARE(f.Text(row, 1), QStringLiteral("готово"));
        QCOMPARE(f.Window.Table()->model()->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().style(), Qt::NoBrush);
    }
    QCOMPARE(f.Window.SlopeGraph()->dataCount(), 2);
}

// A grid whose first runs are refused (a step too small to reach the end
// time): until a run has computed the progress says the estimate is to
// come, and a time from then on.
void TSeriesTest::timeLeftWaitsForAComputedRun()
{
    TSeriesFixture f;
    f.Enter(1, "0.0001", "200", "2");
    f.Window.SecondParameterBox()->setCurrentIndex(f.Window.SecondParameterBox()->findData(2));
    f.Window.SecondFromEdit()->setText("0");
    f.Window.SecondToEdit()->setText("6");
    f.Window.SecondCountEdit()->setText("6");
    struct TShown {
        int done;
        int computed;
        QString text;
    };
    std::vector<TShown> shown;
    connect(f.Window.Progress(), &QProgressBar::valueChanged, this, [&](int done) {
        int computed = 0;
        for (const std::shared_ptr<const TStudyRecord>& result : f.Window.Results())
            computed += result && result->Record.Outcome == TRunOutcome::Finished;
        shown.push_back({done, computed, f.Window.Progress()->format()});
    });
    QCOMPARE(f.RunToEnd().Shown, 0);
    for (std::size_t run = 0; run < 6; ++run)
        QCOMPARE(f.Window.Results()[run]->Record.Outcome, TRunOutcome::Refused);
    int estimates = 0;
    for (const TShown& at : shown) {
        if (at.done == 12)
            continue;
        const QString expected = at.computed == 0 ? QStringLiteral(" · оценка…") : QStringLiteral(" · осталось ≈ ");
        QVERIFY2(at.text.startsWith(QStringLiteral("%1 из 12").arg(at.done) + expected), qPrintable(at.text));
        estimates += at.computed == 0 && at.done > 0;
    }
    // The refused runs end first, at once, and none of them gave a time.
    QVERIFY(estimates > 0);
}

// Esc mid-series: the runs finished keep their rows, the others are marked
// and dropped, and the window is ready for the next series.
void TSeriesTest::escapeStopsAndKeepsFinishedRows()
{
    TSeriesFixture f;
    QVERIFY(f.ShowActive());
    QSignalSpy ended(&f.Window, &TSeriesWindow::SeriesEnded);
    f.StartAngles("20", "200");
    QVERIFY(f.Window.IsRunning());
    const auto finished = [&f] {
        return std::count_if(f.Window.Results().begin(), f.Window.Results().end(),
                             [](const auto& result) { return result != nullptr; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(finished() >= 3, 60000);
    QTest::keyClick(f.Window.StopButton(), Qt::Key_Escape);

    QVERIFY(!f.Window.IsRunning());
    QCOMPARE(ended.count(), 1);
    const auto kept = finished();
    QVERIFY(kept >= 3 && kept < 200);
    for (int row = 0; row < 200; ++row) {
        if (const auto& result = f.Window.Results()[row]) {
            QCOMPARE(result->Record.Outcome, TRunOutcome::Finished);
            QCOMPARE(f.Text(row, 1), QStringLiteral("готово"));
        } else {
            QVERIFY2(f.Text(row, 1) == QStringLiteral("прерван") || f.Text(row, 1) == QStringLiteral("не начат"),
                     qPrintable(f.Text(row, 1)));
        }
    }
    QCOMPARE(f.Window.Progress()->value(), static_cast<int>(kept));
    QVERIFY(f.Window.StartButton()->isEnabled());
    QVERIFY(!f.Window.StopButton()->isEnabled());
    QVERIFY(f.Window.FromEdit()->isEnabled());
}

void TSeriesTest::closingStops()
{
    TSeriesFixture f;
    f.Window.show();
    // At the step 2 a run takes about 1,200,000 steps, so the series cannot be over by the time
    // the window closes.
    f.StartAngles("2", "100");
    QVERIFY(f.Window.IsRunning());
    f.Window.close();
    // Closing is synchronous like Esc: the series has stopped when close returns.
    QVERIFY(!f.Window.IsRunning());

    // Destroyed with a series under way, it joins its threads first.
    auto window = std::make_unique<TSeriesWindow>(
        [&f](TSweepInput varied) { return f.Form.FieldInputs(varied); }, QStringLiteral("."));
    // This second window has its own default entries and reads the fixture's form through the
    // lambda, so the form must outlive it. The step is still 2, which keeps the series running
    // until the reset.
    window->Start();
    QVERIFY(window->IsRunning());
    // The test passes if this returns without a crash or a hang: worker threads still using the
    // window's data after it is gone would show here.
    window.reset();
}

void TSeriesTest::badEntriesStartNothing_data()
{
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("fieldText"); // Edit3, the starting angle
    QTest::addColumn<QString>("message");

    // This message is for a count that reads as a number but is not whole or lies outside 1 to
    // 10,000. A text that is no number at all, the empty one included, gets the message about
    // floating point values instead.
    const QString count = QStringLiteral("Число расчётов должно быть целым, от 1 до 10 000.");
    QTest::newRow("from") << 0 << QStringList{"abc", "1", "3"} << "1.57"
                          << "'abc' is not a valid floating point value.";
    QTest::newRow("to, a comma") << 0 << QStringList{"0.1", "0,2", "3"} << "1.57"
                                 << "'0,2' is not a valid floating point value.";
    QTest::newRow("count text") << 0 << QStringList{"0.1", "0.2", ""} << "1.57"
                                << "'' is not a valid floating point value.";
    QTest::newRow("count 0") << 0 << QStringList{"0.1", "0.2", "0"} << "1.57" << count;
    // One above the largest count allowed; together with 0 it marks both edges of the range.
    QTest::newRow("count 10001") << 0 << QStringList{"0.1", "0.2", "10001"} << "1.57" << count;
    QTest::newRow("count 2.5") << 0 << QStringList{"0.1", "0.2", "2.5"} << "1.57" << count;
    QTest::newRow("count -1") << 0 << QStringList{"0.1", "0.2", "-1"} << "1.57" << count;
    QTest::newRow("a form field") << 0 << QStringList{"0.1", "0.2", "3"} << "xyz"
                                  << "'xyz' is not a valid floating point value.";
}

void TSeriesTest::badEntriesStartNothing()
{
    QFETCH(int, parameter);
    QFETCH(QStringList, entries);
    QFETCH(QString, fieldText);
    QFETCH(QString, message);

    TSeriesFixture f;
    f.Form.Edit3()->setText(fieldText);
    f.Enter(parameter, entries[0], entries[1], entries[2]);
    const TShownBox shown = Press(f.Window.StartButton());

    QCOMPARE(shown.Shown, 1);
    QCOMPARE(shown.Text, message);
    QCOMPARE(shown.Icon, QMessageBox::Critical);
    QVERIFY(!f.Window.IsRunning());
    QVERIFY(f.Window.Results().empty());
    QCOMPARE(f.Window.Table()->model()->rowCount(), 0);
}

// from = to runs the same run `count` times; the form's field of the input
// varied is not read.
void TSeriesTest::sameFromAndTo()
{
    TSeriesFixture f;
    f.Form.Edit3()->setText("not read");
    f.Enter(2, "1.57", "1.57", "2");
    QCOMPARE(f.RunToEnd().Shown, 0);

    const TStudyRecords& results = f.Window.Results();
    QCOMPARE(results.size(), std::size_t(2));
    QCOMPARE(results[0]->Record.Inputs.StartAngle, 1.57);
    QVERIFY(SamePoints(results[0]->Record.Points, results[1]->Record.Points));
    QVERIFY(SamePoints(results[0]->Record.Points, RecordRun(results[0]->Record.Inputs).Points));
}

void TSeriesTest::keyboard()
{
    TSeriesFixture f;
    QVERIFY(f.ShowActive());

    QComboBox* parameters = f.Window.ParameterBox();
    QCOMPARE(QApplication::focusWidget(), parameters);
    QCOMPARE(parameters->count(), 4);
    const QStringList names{"эксцентриситет", "шаг", "стартовый угол", "добавка скорости"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(parameters->itemText(i), names[i]);
    QCOMPARE(parameters->currentIndex(), 0);

    // Enter in a field starts; Esc when nothing runs leaves the window open.
    f.Enter(2, "0", "1", "2");
    QSignalSpy ended(&f.Window, &TSeriesWindow::SeriesEnded);
    QTest::keyClick(f.Window.CountEdit(), Qt::Key_Return);
    QVERIFY(f.Window.IsRunning() || ended.count() == 1);
    QVERIFY(ended.count() == 1 || ended.wait(60000));
    QCOMPARE(f.Window.Results().size(), std::size_t(2));
    QTest::keyClick(f.Window.Table(), Qt::Key_Escape);
    QVERIFY(f.Window.isVisible());

    // «Прервать» is off while nothing runs; Tab leaves a table with rows.
    parameters->setFocus();
    const QList<QWidget*> chain{f.Window.FromEdit(),     f.Window.ToEdit(),       f.Window.CountEdit(),
                                f.Window.SecondParameterBox(), f.Window.StepErrorBox(), f.Window.ReferenceBox(),
                                f.Window.ErrorCheckBox(), f.Window.StartButton(), f.Window.Table(),
                                f.Window.SaveTableButton()};
    for (QWidget* next : chain) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

// The form opens its series window and refuses Calculate while it runs.
void TSeriesTest::calculateWaitsForTheSeries()
{
    TForm1 form(QStringLiteral("."));
    SetFields(form, kQuickFields);
    TSeriesWindow* series = LinkSeriesWindow(form);
    form.SeriesAction()->trigger();
    QVERIFY(series->isVisible());
    form.SeriesAction()->trigger();
    QVERIFY(series->isVisible());

    form.Edit2()->setText("2");
    series->ParameterBox()->setCurrentIndex(2);
    series->CountEdit()->setText("100");
    series->Start();
    QVERIFY(series->IsRunning());
    form.Edit2()->setText("200");
    const TShownBox refused = Press(form.Button1());
    const bool stillRunning = series->IsRunning();
    series->Stop();

    QVERIFY(stillRunning);
    QCOMPARE(refused.Shown, 1);
    QCOMPARE(refused.Text, QStringLiteral("Идёт серия расчётов: дождитесь её конца или прервите её"));
    QCOMPARE(refused.Icon, QMessageBox::NoIcon);
    QCOMPARE(form.Series1()->Count(), 0);
    QSignalSpy finished(&form, &TForm1::RunFinished);
    QCOMPARE(Press(form.Button1()).Shown, 0);
    QVERIFY(finished.count() == 1 || finished.wait(60000));
    QVERIFY(form.Series1()->Count() > 0);
}

// Selected rows put their runs on the main chart with their legend, the
// smoothed curve of a half-sum run; never more than eight.
void TSeriesTest::selectedRowsAreKeptCurves()
{
    TSeriesFixture f;
    f.Enter(2, "0", "6", "12");
    QCOMPARE(f.RunToEnd().Shown, 0);
    QItemSelectionModel* selection = f.Window.Table()->selectionModel();
    const auto select = [&f, selection](int row) {
        selection->select(f.Window.Table()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    for (int row : {4, 0, 9})
        select(row);

    const std::vector<TKeptCurve>& kept = f.Form.KeptCurves()->Curves();
    QCOMPARE(kept.size(), std::size_t(3));
    QCOMPARE(f.Form.Chart1()->legend->visible(), true);
    QCOMPARE(f.Form.Chart1()->legend->itemCount(), 3);
    const int rows[] = {0, 4, 9};
    for (std::size_t i = 0; i < 3; ++i) {
        const TStudyRecord& result = *f.Window.Results()[rows[i]];
        QVERIFY(SameBits(kept[i].Inputs, result.Record.Inputs));
        QVERIFY(kept[i].Smoothed);
        std::vector<TChartPoint> shown;
        for (auto point = kept[i].Graph->data()->constBegin(); point != kept[i].Graph->data()->constEnd(); ++point)
            shown.push_back({point->key, point->value});
        QVERIFY(SamePoints(shown, *result.Smoothed));
    }
    QVERIFY(f.Window.Note()->text().isEmpty());

    for (int row = 0; row < 12; ++row)
        select(row);
    QCOMPARE(selection->selectedRows().size(), TSeriesWindow::MostKeptRows);
    QCOMPARE(static_cast<int>(kept.size()), TSeriesWindow::MostKeptRows);
    QVERIFY(selection->isRowSelected(9));
    QVERIFY(!f.Window.Note()->text().isEmpty());

    selection->clearSelection();
    QVERIFY(f.Form.KeptCurves()->Curves().empty());
}

// Ctrl+Shift+S saves the table, Ctrl+S the chart, the third button every curve.
void TSeriesTest::saves()
{
    TSeriesFixture f;
    QVERIFY(f.ShowActive());
    f.Enter(2, "0", "6", "3");
    QCOMPARE(f.RunToEnd().Shown, 0);
    QTemporaryDir folder;
    QString name; // of the next file saved
    f.Window.SaveDialog().Ask = [&folder, &name](QWidget*, const QString&, const QString&, const QStringList&,
                                               QString*) { return folder.filePath(name); };
    const auto saved = [&folder, &name] {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    name = "table.csv";
    QTest::keySequence(&f.Window, QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    QCOMPARE(saved(), QByteArray::fromStdString(SeriesSummaryCsv(f.Window.Results(), TStudyOptions{true})));
    // Beside it, its descriptor: the table's columns and the inputs of each run by its number.
    name = "table.datapackage.json";
    const QJsonObject descriptor = QJsonDocument::fromJson(saved()).object();
    const QJsonObject schema = descriptor[QStringLiteral("resources")].toArray()[0].toObject()[QStringLiteral("schema")].toObject();
    QCOMPARE(schema[QStringLiteral("fields")].toArray()[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("index"));
    QStringList described;
    for (const QJsonValue run : descriptor[QStringLiteral("inputs")].toArray())
        described << QStringLiteral("%1 phi0=%2").arg(run.toObject()[QStringLiteral("curve")].toString())
                         .arg(run.toObject()[QStringLiteral("phi0")].toDouble());
    QCOMPARE(described, (QStringList{"run1 phi0=0", "run2 phi0=3", "run3 phi0=6"}));
    name = "curves.csv";
    f.Window.SaveCurvesButton()->click();
    QCOMPARE(saved(), QByteArray::fromStdString(CurveCsv(SeriesCurves(f.Window.Results()))));
    name = "chart.png";
    QTest::keySequence(&f.Window, QKeySequence(QStringLiteral("Ctrl+S")));
    QImage picture;
    QVERIFY(picture.loadFromData(saved(), "PNG"));
    QCOMPARE(picture.size(), f.Window.SlopeChart()->size() * 2);
}

void TSeriesTest::accuracyColumnsAndErrorBars_data()
{
    QTest::addColumn<QString>("modeButton");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("half-sum: the smoothed figures") << "RadioButton3" << QStringList{"--smooth", "--extrapolated"};
    QTest::newRow("radius: the raw figures") << "RadioButton2" << QStringList{"--mode", "axis-minus-radius"};
}

// With both boxes ticked the saved table is kestrova-run's summary with the
// estimate (and on apsides its extrapolated figures) and the reference, byte for byte; the columns show its largest
// error and deviation, the deviation's median and the note, and each slope
// has a bar of its error's slope.
void TSeriesTest::accuracyColumnsAndErrorBars()
{
    QFETCH(QString, modeButton);
    QFETCH(QStringList, arguments);
    TSeriesFixture f;
    f.Form.findChild<QRadioButton*>(modeButton)->setChecked(true);
    f.Window.StepErrorBox()->setChecked(true);
    f.Window.ReferenceBox()->setChecked(true);
    f.Enter(2, "0", "6", "3");
    QCOMPARE(f.RunToEnd().Shown, 0);
    QTemporaryDir folder;
    f.Window.SaveDialog().Ask = [&folder](QWidget*, const QString&, const QString&, const QStringList&, QString*) {
        return folder.filePath("table.csv");
    };
    f.Window.SaveTableButton()->click();
    QFile file(folder.filePath("table.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             CommandLineOutput(arguments + QStringList{"--step", "200", "--sweep", "angle=0:6:3", "--error",
                                                       "--reference", "--summary"},
                               0));

    const bool halfSum = modeButton == "RadioButton3";
    QStringList titles;
    for (int column = 0; column < f.Window.Table()->model()->columnCount(); ++column)
        titles << ColumnTitle(f.Window.Table(), column);
    const int errorColumn = titles.indexOf(halfSum ? QStringLiteral("сглаж. погрешность, м") : QStringLiteral("погрешность, м"));
    const int deviationColumn = titles.indexOf(halfSum ? QStringLiteral("сглаж. от физики, м") : QStringLiteral("от физики, м"));
    const int medianColumn =
        titles.indexOf(halfSum ? QStringLiteral("сглаж. от физики, медиана, м") : QStringLiteral("от физики, медиана, м"));
    const int noteColumn = titles.indexOf(QStringLiteral("примечание"));
    QVERIFY(errorColumn > 0 && deviationColumn > 0 && medianColumn > 0 && noteColumn > 0);
    QCOMPARE(f.Window.SlopeErrorBars()->dataCount(), 3);
    int noted = 0;
    for (int row = 0; row < 3; ++row) {
        const TAccuracySummary& figures = f.Window.Results()[row]->Accuracy;
        const double error = *(halfSum ? figures.SmoothedErrorMax : figures.ErrorMax);
        const double deviation = *(halfSum ? figures.SmoothedReferenceMaxDeviation : figures.ReferenceMaxDeviation);
        const double median =
            *(halfSum ? figures.SmoothedReferenceMedianDeviation : figures.ReferenceMedianDeviation);
        const double slope = *(halfSum ? figures.SmoothedErrorSlope : figures.ErrorSlope);
        // Every digit in the tooltip, as in the saved table.
        QCOMPARE(CellText(f.Window.Table(), row, errorColumn, Qt::ToolTipRole), QString::fromStdString(ShortestNumberText(error, ".")));
        QCOMPARE(CellText(f.Window.Table(), row, deviationColumn, Qt::ToolTipRole),
                 QString::fromStdString(ShortestNumberText(deviation, ".")));
        QCOMPARE(CellText(f.Window.Table(), row, medianColumn, Qt::ToolTipRole),
                 QString::fromStdString(ShortestNumberText(median, ".")));
        // The note in full, also in the tooltip of a narrow column.
        QCOMPARE(CellText(f.Window.Table(), row, noteColumn), QString::fromStdString(figures.Note));
        QCOMPARE(CellText(f.Window.Table(), row, noteColumn, Qt::ToolTipRole), QString::fromStdString(figures.Note));
        noted += figures.Note.empty() ? 0 : 1;
        QCOMPARE(f.Window.SlopeErrorBars()->data()->at(row).errorPlus, std::fabs(slope));
        QCOMPARE(f.Window.SlopeErrorBars()->data()->at(row).errorMinus, std::fabs(slope));
    }
    // Near phi0 = 3 the reference's apsides go unpaired: a half-sum run there has a note.
    QVERIFY(!halfSum || noted > 0);
}

// With a stub for its inputs and no form: the stub is asked once a start,
// told the input varied, and every run has the stub's other inputs; the
// window says when it runs, and a selected row goes out as its curve.
void TSeriesTest::standsOnItsOwn()
{
    TOrbitInputs stub = DefaultInputs(pmAxisMinusRadius);
    stub.Step = 200.0;
    stub.DriftOn = false;
    std::vector<TSweepInput> asked;
    bool refuse = false;
    TSeriesWindow window(
        [&](TSweepInput varied) {
            asked.push_back(varied);
            if (refuse)
                throw std::runtime_error("поле не читается");
            return stub;
        },
        QStringLiteral(","));
    QSignalSpy running(&window, &TSeriesWindow::RunningChanged);
    QSignalSpy ended(&window, &TSeriesWindow::SeriesEnded);
    QSignalSpy chosen(&window, &TSeriesWindow::CurvesChosen);

    window.ParameterBox()->setCurrentIndex(0);
    window.FromEdit()->setText("0,001");
    window.ToEdit()->setText("0,003");
    window.CountEdit()->setText("3");
    QCOMPARE(Press(window.StartButton()).Shown, 0);
    QVERIFY(ended.count() == 1 || ended.wait(60000));
    QCOMPARE(asked, std::vector<TSweepInput>{TSweepInput::Eccentricity});
    QCOMPARE(running.count(), 2);
    QCOMPARE(running[0][0].toBool(), true);
    QCOMPARE(running[1][0].toBool(), false);
    const double eccentricities[] = {0.001, 0.002, 0.003};
    for (std::size_t i = 0; i < 3; ++i) {
        const TStudyRecord& result = *window.Results()[i];
        TOrbitInputs expected = stub;
        expected.Eccentricity = eccentricities[i];
        QVERIFY(SameBits(result.Record.Inputs, expected));
        QCOMPARE(result.Record.Outcome, TRunOutcome::Finished);
        QVERIFY(!result.Smoothed);
    }

    window.Table()->selectRow(1);
    QCOMPARE(chosen.count(), 1);
    const auto curves = chosen[0][0].value<std::vector<TCurve>>();
    QCOMPARE(curves.size(), std::size_t(1));
    QCOMPARE(curves[0].Name, std::string("run2"));
    QVERIFY(!curves[0].Smoothed);
    QVERIFY(SamePoints(curves[0].Points, window.Results()[1]->Record.Points));

    refuse = true;
    const TShownBox refused = Press(window.StartButton());
    QCOMPARE(refused.Shown, 1);
    QCOMPARE(refused.Text, QStringLiteral("поле не читается."));
    QVERIFY(!window.IsRunning());
    QCOMPARE(running.count(), 2);
}

// The model reads each cell from the results: the value varied, how the run
// ended or that it waits, six digits of a figure with every digit in the
// tooltip, and the colour of a run that did not finish.
void TSeriesTest::tableModelRows()
{
    TSeriesTableModel model(QStringLiteral(","));
    // Every change of rows goes through the model's own signals: a view's
    // header counts the rows only when they announce a change.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView view;
    view.setModel(&model);
    const auto viewRows = [&view] { return view.verticalHeader()->count(); };
    model.Begin({{TSweepInput::Angle, 0.0, 1.5, 4}}, {QStringLiteral("угол")}, TStudyOptions{}, 4);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(viewRows(), 4);
    const int status = model.StatusColumn();
    QCOMPARE(status, 1);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("угол"));
    QCOMPARE(model.headerData(status, Qt::Horizontal).toString(), QStringLiteral("итог"));
    const std::vector<const TSummaryColumn*>& columns = model.Columns();
    const int slope = status + static_cast<int>(std::find_if(columns.begin(), columns.end(),
                                                             [](const TSummaryColumn* column) {
                                                                 return column->Field == TSummaryField::Slope;
                                                             }) -
                                                columns.begin());
    const auto text = [&model](int row, int column, int role = Qt::DisplayRole) {
        return model.index(row, column).data(role).toString();
    };
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(text(row, 0), QString::number(row * 0.5).replace('.', ','));
        QCOMPARE(text(row, status), QString::fromStdString(WaitingText()));
    }

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    TStudyRecord finished;
    finished.Summary.Points = 12;
    finished.Summary.SlopeMetresPerDay = 0.123456789;
    model.ResultShown(1, std::make_shared<const TStudyRecord>(finished));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 1);
    QCOMPARE(text(1, status), QStringLiteral("готово"));
    QCOMPARE(text(1, slope), QStringLiteral("0,123457"));
    QCOMPARE(text(1, slope, Qt::ToolTipRole), QStringLiteral("0,123456789"));
    QCOMPARE(model.index(1, slope).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!model.index(1, 0).data(Qt::BackgroundRole).isValid());

    TStudyRecord faulted;
    faulted.Record.Outcome = TRunOutcome::Faulted;
    faulted.Summary.Status = TRunOutcome::Faulted;
    faulted.Summary.Message = "Floating point overflow";
    model.ResultShown(2, std::make_shared<const TStudyRecord>(faulted));
    QCOMPARE(text(2, status), QString::fromStdString(OutcomeText(TRunOutcome::Faulted, "Floating point overflow")));
    QVERIFY(text(2, slope).isEmpty());
    for (int column = 0; column < model.columnCount(); ++column)
        QCOMPARE(model.index(2, column).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 150, 150));

    model.ResultShown(3, nullptr);
    model.Ended();
    QCOMPARE(text(0, status), QString::fromStdString(NotBegunText()));
    QCOMPARE(text(3, status), QString::fromStdString(OutcomeText(TRunOutcome::Stopped)));
    QCOMPARE(text(1, status), QStringLiteral("готово"));

    // A failure that kept the waiting runs from their start: its words on a red row.
    model.Begin({{TSweepInput::Angle, 0.0, 1.5, 2}}, {QStringLiteral("угол")}, TStudyOptions{}, 2);
    QCOMPARE(viewRows(), 2);
    model.Begin({{TSweepInput::Angle, 0.0, 1.5, 4}}, {QStringLiteral("угол")}, TStudyOptions{}, 4);
    QCOMPARE(viewRows(), 4);
    QCOMPARE(text(1, status), QString::fromStdString(WaitingText()));
    model.ResultShown(1, std::make_shared<const TStudyRecord>(finished));
    model.Ended("сбой: нет потока");
    QCOMPARE(text(1, status), QStringLiteral("готово"));
    QCOMPARE(text(0, status), QStringLiteral("сбой: нет потока"));
    QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 150, 150));
}

// A radius run whose step lands on no multiple of 1000 s finds no point:
// its row's status tooltip and the note below the table say why, naming
// steps that do; F1 opens the window's own help.
void TSeriesTest::radiusRunWithoutSampleSaysWhy()
{
    TSeriesFixture f;
    f.Form.RadioButton2()->setChecked(true);
    f.Form.Edit2()->setText("0.7");
    f.Enter(2, "0", "1", "2");
    f.RunToEnd();
    QCOMPARE(f.Text(0, 1), QStringLiteral("готово"));
    const QString why = QStringLiteral("ни одно кратное 0");
    const QString tip = f.Window.Table()->model()->index(0, 1).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.startsWith(QStringLiteral("готово: ")) && tip.contains(why) && tip.contains(QStringLiteral("подходят шаги")),
             qPrintable(tip));
    QVERIFY(f.Window.RowNote()->isHidden());
    f.Window.Table()->selectRow(1);
    QVERIFY2(f.Window.RowNote()->text().contains(why), qPrintable(f.Window.RowNote()->text()));
    QVERIFY(!f.Window.RowNote()->isHidden() && f.Window.RowNote()->wordWrap());

    auto* help = f.Window.findChild<QShortcut*>(QStringLiteral("SeriesHelpShortcut"));
    QVERIFY(help && help->key() == QKeySequence(Qt::Key_F1));
}

// This supplies main with a QApplication, which the widgets in these tests need.
QTEST_MAIN(TSeriesTest)
#include "series_test.moc"
