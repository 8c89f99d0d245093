// The series window over two inputs: its table and map against the
// command-line program's summary of the same grid, "no value" cells, the
// figure list, clicks on cells, bad grids; where the window opens.

#include "jobs/study_output.h"
#include "tests/support/window_test_support.h"
#include "text/point_text.h"
#include "window/Unit1.h"
#include "window/kept_curves.h"
#include "window/series_link.h"
#include "window/series_map.h"
#include "window/series_table.h"
#include "window/series_window.h"
#include "window/window_placement.h"

#include <QComboBox>
#include <QHeaderView>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstddef>
#include <vector>

#include <qcustomplot.h>

namespace {

// A step of 200 s: about 12,000 steps a run.
const QStringList kQuickFields{"0.005", "200", "1.57", "0.0"};

QString CommandLineOutput(const QStringList& arguments, int exitCode)
{
    QProcess program;
    program.start(QStringLiteral(KESTROVA_RUN_PROGRAM), arguments + QStringList{"--jobs", "3"});
    if (!program.waitForFinished(60000) || program.exitCode() != exitCode)
        return QString();
    return QString::fromUtf8(program.readAllStandardOutput());
}

struct TGridFixture {
    TForm1 Form{QStringLiteral(".")};
    TSeriesWindow& Window{*LinkSeriesWindow(Form)};

    TGridFixture() { SetFields(Form, kQuickFields); }

    // The inputs by their place in the list (e, dt, φ0, ΔV); `second` counts «—» as 0.
    void Enter(int first, const QStringList& firstEntries, int second, const QStringList& secondEntries)
    {
        Window.ParameterBox()->setCurrentIndex(first);
        Window.FromEdit()->setText(firstEntries[0]);
        Window.ToEdit()->setText(firstEntries[1]);
        Window.CountEdit()->setText(firstEntries[2]);
        // The second list leaves out the first input: its items carry their place in the whole list.
        Window.SecondParameterBox()->setCurrentIndex(Window.SecondParameterBox()->findData(second - 1));
        Window.SecondFromEdit()->setText(secondEntries[0]);
        Window.SecondToEdit()->setText(secondEntries[1]);
        Window.SecondCountEdit()->setText(secondEntries[2]);
    }

    TShownBox RunToEnd()
    {
        QSignalSpy ended(&Window, &TSeriesWindow::SeriesEnded);
        const TShownBox shown = Press(Window.StartButton());
        if (Window.IsRunning())
            ended.wait(60000);
        return shown;
    }

    void Click(std::size_t run, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mouseClick(Window.Map(), Qt::LeftButton, keys, Window.Map()->CellCentre(run).toPoint());
    }
};

} // namespace

class TSeriesMapTest : public QObject {
    Q_OBJECT

private slots:
    void gridIsTheCommandLineSummary_data();
    void gridIsTheCommandLineSummary();
    void figureList();
    void clickSelectsTheRow();
    void secondListLeavesOutTheFirst();
    void badGridsStartNothing_data();
    void badGridsStartNothing();
    void cellsWaitForTheRefresh();
    void cellKindsAndTheirKey();
    void layoutShowsTheFigureAndWidensTheMap();
    void stopAmidAFloodOfResults();
    void oneInputKeepsTheSlopeChart();
    void everySummaryColumnShows();
    void placement_data();
    void placement();
};

void TSeriesMapTest::gridIsTheCommandLineSummary_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<QStringList>("firstEntries");
    QTest::addColumn<int>("second");
    QTest::addColumn<QStringList>("secondEntries");
    QTest::addColumn<QString>("modeButton");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("noValueCells");

    // e = 1 faults as its start values are formed: the last row of cells.
    QTest::newRow("eccentricity to 1 x angle, half-sum")
        << 0 << QStringList{"0.5", "1", "3"} << 3 << QStringList{"0", "6", "2"} << "RadioButton3" << "20"
        << QStringList{"--sweep", "eccentricity=0.5:1:3", "--sweep", "angle=0:6:2", "--smooth", "--step", "20"} << 1 << 2;
    // Descending, with a refused step in the grid.
    QTest::newRow("step x velocity increment, radius")
        << 1 << QStringList{"500", "-250", "4"} << 4 << QStringList{"1", "-1", "3"} << "RadioButton2" << "200"
        << QStringList{"--sweep", "step=500:-250:4", "--sweep", "dv=1:-1:3", "--mode", "axis-minus-radius"} << 1 << 9;
}

// The saved table is kestrova-run's summary of the same grid, byte for
// byte; every cell holds its row's figure, and a run without one is "no value".
void TSeriesMapTest::gridIsTheCommandLineSummary()
{
    QFETCH(int, first);
    QFETCH(QStringList, firstEntries);
    QFETCH(int, second);
    QFETCH(QStringList, secondEntries);
    QFETCH(QString, modeButton);
    QFETCH(QString, step);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(int, noValueCells);

    TGridFixture f;
    f.Form.Edit2()->setText(step);
    f.Form.findChild<QRadioButton*>(modeButton)->setChecked(true);
    f.Enter(first, firstEntries, second, secondEntries);
    QCOMPARE(f.RunToEnd().Shown, 0);

    const bool halfSum = modeButton == "RadioButton3";
    QCOMPARE(QString::fromStdString(SeriesSummaryCsv(f.Window.Results(), TStudyOptions{halfSum})),
             CommandLineOutput(arguments + QStringList{"--summary"}, exitCode));
    QVERIFY(f.Window.SecondAxis().has_value());
    QCOMPARE(f.Window.Charts()->currentIndex(), 1);

    const std::size_t runs = f.Window.Results().size();
    QCOMPARE(runs, std::size_t(firstEntries[2].toInt() * secondEntries[2].toInt()));
    QCOMPARE(f.Window.Table()->model()->rowCount(), static_cast<int>(runs));
    int noValues = 0;
    for (std::size_t run = 0; run < runs; ++run) {
        const TStudyRecord& result = *f.Window.Results()[run];
        const int row = static_cast<int>(run);
        // Both inputs as the texts that read back to the run's own values.
        const double inputs[] = {result.Record.Inputs.Eccentricity, result.Record.Inputs.Step,
                                 result.Record.Inputs.StartAngle, result.Record.Inputs.VelocityIncrement};
        QVERIFY(CellText(f.Window.Table(), row, 0).toDouble() == inputs[first]);
        QVERIFY(CellText(f.Window.Table(), row, 1).toDouble() == inputs[second - 1]);

        const std::optional<double> figure =
            halfSum ? result.Summary.SmoothedSlopeMetresPerDay : result.Summary.SlopeMetresPerDay;
        const QString tip = f.Window.Map()->CellText(run);
        if (result.Record.Outcome == TRunOutcome::Finished && figure) {
            QVERIFY(f.Window.Map()->CellValue(run) == figure);
            QVERIFY2(tip.endsWith(QString::fromStdString(ShortestNumberText(*figure, "."))), qPrintable(tip));
        } else {
            ++noValues;
            QVERIFY(f.Window.Map()->IsNoValue(run));
            QVERIFY(!f.Window.Map()->CellValue(run));
            QVERIFY2(tip.contains(QStringLiteral("нет значения: ") + CellText(f.Window.Table(), row, 2)),
                     qPrintable(tip));
        }
    }
    QCOMPARE(noValues, noValueCells);

    // «Сохранить диаграмму…» saves the map, as the other charts are saved.
    QTemporaryDir folder;
    f.Window.SaveDialog().Ask = [&folder](QWidget*, const QString&, const QString&, const QStringList&, QString*) {
        return folder.filePath("map.png");
    };
    f.Window.SaveChartButton()->click();
    const QImage saved(folder.filePath("map.png"));
    QCOMPARE(saved.size(), f.Window.Map()->size() * 2);
    QVERIFY(PixelsOf(saved, kNoValueColour) > 0);

    // Each cell in its place on the picture: grey where there is no value.
    const QImage picture = ChartPicture(f.Window.Map());
    for (std::size_t run = 0; run < runs; ++run) {
        const QColor centre = picture.pixelColor(f.Window.Map()->CellCentre(run).toPoint());
        QCOMPARE(centre == kNoValueColour, f.Window.Map()->IsNoValue(run));
        if (const std::optional<double> value = f.Window.Map()->CellValue(run)) {
            const QCPColorMap* map = f.Window.Map()->ColourMap;
            QCOMPARE(centre.rgb(), map->gradient().color(*value, map->dataRange()));
        }
    }

}

// The smoothed slope by default in a half-sum grid, the raw slope otherwise;
// another figure recolours every cell.
void TSeriesMapTest::figureList()
{
    TGridFixture f;
    f.Enter(2, {"0", "6", "3"}, 1, {"0.001", "0.01", "2"});
    QCOMPARE(f.RunToEnd().Shown, 0);
    QStringList figures;
    for (int i = 0; i < f.Window.FigureBox()->count(); ++i)
        figures << f.Window.FigureBox()->itemText(i);
    QCOMPARE(figures, (QStringList{"сглаж. наклон, м/сут", "сглаж. изменение, м", "наклон, м/сут", "среднее, м"}));
    QCOMPARE(f.Window.Map()->Scale->axis()->label(), figures[0]);

    f.Window.FigureBox()->setCurrentIndex(2);
    QCOMPARE(f.Window.Map()->Scale->axis()->label(), figures[2]);
    for (std::size_t run = 0; run < 6; ++run)
        QVERIFY(f.Window.Map()->CellValue(run) == f.Window.Results()[run]->Summary.SlopeMetresPerDay);

    f.Form.findChild<QRadioButton*>("RadioButton2")->setChecked(true);
    QCOMPARE(f.RunToEnd().Shown, 0);
    QCOMPARE(f.Window.FigureBox()->count(), 2);
    QCOMPARE(f.Window.FigureBox()->currentText(), QStringLiteral("наклон, м/сут"));
    for (std::size_t run = 0; run < 6; ++run)
        QVERIFY(f.Window.Map()->CellValue(run) == f.Window.Results()[run]->Summary.SlopeMetresPerDay);

    // With the step's error and the reference asked for, their figures join the list.
    f.Form.Edit2()->setText(QStringLiteral("20"));
    f.Window.StepErrorBox()->setChecked(true);
    f.Window.ReferenceBox()->setChecked(true);
    QCOMPARE(f.RunToEnd().Shown, 0);
    figures.clear();
    for (int i = 0; i < f.Window.FigureBox()->count(); ++i)
        figures << f.Window.FigureBox()->itemText(i);
    QCOMPARE(figures, (QStringList{"наклон, м/сут", "среднее, м", "погрешность, м", "погрешность, медиана, м",
                                   "погрешность, 95 %, м", "от физики, м", "от физики, медиана, м",
                                   "от физики, 95 %, м", "физика: средняя полуось − a, м",
                                   "физика: наклон полуоси, м/сут"}));
    f.Window.FigureBox()->setCurrentIndex(5);
    for (std::size_t run = 0; run < 6; ++run) {
        const std::optional<double> deviation = f.Window.Results()[run]->Accuracy.ReferenceMaxDeviation;
        QVERIFY(deviation.has_value());
        QVERIFY(f.Window.Map()->CellValue(run) == deviation);
    }
}

// A click selects the cell's row alone, Ctrl+click adds one; the chosen
// runs go to the main chart, never more than eight, and are outlined.
void TSeriesMapTest::clickSelectsTheRow()
{
    TGridFixture f;
    f.Window.resize(1060, 700);
    f.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.Window));
    f.Enter(2, {"0", "6", "4"}, 4, {"0", "1", "3"});
    QCOMPARE(f.RunToEnd().Shown, 0);
    QItemSelectionModel* selection = f.Window.Table()->selectionModel();

    f.Click(7);
    QCOMPARE(selection->selectedRows().size(), 1);
    QVERIFY(selection->isRowSelected(7));
    f.Click(2);
    QCOMPARE(selection->selectedRows().size(), 1);
    QVERIFY(selection->isRowSelected(2));
    f.Click(10, Qt::ControlModifier);
    f.Click(0, Qt::ControlModifier);
    QCOMPARE(selection->selectedRows().size(), 3);
    const std::vector<TKeptCurve>& kept = f.Form.KeptCurves()->Curves();
    QCOMPARE(kept.size(), std::size_t(3));
    const std::size_t rows[] = {0, 2, 10};
    for (std::size_t i = 0; i < 3; ++i)
        QVERIFY(SameBits(kept[i].Inputs, f.Window.Results()[rows[i]]->Record.Inputs));
    QCOMPARE(f.Window.Map()->Marks->dataCount(), 3);

    f.Click(10, Qt::ControlModifier);
    QCOMPARE(selection->selectedRows().size(), 2);
    for (std::size_t run = 0; run < 12; ++run)
        f.Click(run, Qt::ControlModifier);
    QCOMPARE(selection->selectedRows().size(), TSeriesWindow::MostKeptRows);
    QCOMPARE(f.Form.KeptCurves()->Curves().size(), std::size_t(TSeriesWindow::MostKeptRows));
    QVERIFY(!f.Window.Note()->text().isEmpty());
}

// The second list offers every input but the first; a second choice stays
// while the first changes to another input, and goes back to «—» when the
// first becomes it.
void TSeriesMapTest::secondListLeavesOutTheFirst()
{
    TGridFixture f;
    QComboBox* second = f.Window.SecondParameterBox();
    const QStringList inputs{"эксцентриситет", "шаг", "стартовый угол", "добавка скорости"};
    for (int first = 0; first < inputs.size(); ++first) {
        f.Window.ParameterBox()->setCurrentIndex(first);
        QStringList offered;
        for (int i = 0; i < second->count(); ++i)
            offered << second->itemText(i);
        QStringList expected = inputs;
        expected.removeAt(first);
        expected.prepend(QStringLiteral("—"));
        QCOMPARE(offered, expected);
    }
    f.Window.ParameterBox()->setCurrentIndex(2);
    second->setCurrentIndex(second->findText(QStringLiteral("добавка скорости")));
    f.Window.SecondCountEdit()->setText("5");
    f.Window.ParameterBox()->setCurrentIndex(0);
    QCOMPARE(second->currentText(), QStringLiteral("добавка скорости"));
    QCOMPARE(f.Window.SecondCountEdit()->text(), QStringLiteral("5"));
    f.Window.ParameterBox()->setCurrentIndex(3);
    QCOMPARE(second->currentIndex(), 0);
    QVERIFY(f.Window.SecondCountEdit()->text().isEmpty());
    QVERIFY(!f.Window.SecondCountEdit()->isEnabled());
}

void TSeriesMapTest::badGridsStartNothing_data()
{
    QTest::addColumn<int>("second");
    QTest::addColumn<QStringList>("secondEntries");
    QTest::addColumn<QString>("firstCount");
    QTest::addColumn<QString>("message");

    QTest::newRow("more than 100,000 runs") << 1 << QStringList{"0.001", "0.01", "10000"} << "11"
                                            << "Сетка двух параметров — не больше 100 000 расчётов.";
    QTest::newRow("count 10001") << 1 << QStringList{"0.001", "0.01", "10001"} << "1"
                                 << "Число расчётов должно быть целым, от 1 до 10 000.";
    QTest::newRow("count 0") << 1 << QStringList{"0.001", "0.01", "0"} << "5"
                             << "Число расчётов должно быть целым, от 1 до 10 000.";
    QTest::newRow("a bad from") << 1 << QStringList{"x", "0.01", "3"} << "5"
                                << "'x' is not a valid floating point value.";
}

void TSeriesMapTest::badGridsStartNothing()
{
    QFETCH(int, second);
    QFETCH(QStringList, secondEntries);
    QFETCH(QString, firstCount);
    QFETCH(QString, message);

    TGridFixture f;
    f.Enter(2, {"0", "6", firstCount}, second, secondEntries);
    const TShownBox shown = Press(f.Window.StartButton());
    QCOMPARE(shown.Shown, 1);
    QCOMPARE(shown.Text, message);
    QVERIFY(!f.Window.IsRunning());
    QCOMPARE(f.Window.Table()->model()->rowCount(), 0);
}

// Cells are drawn at the next refresh, not one replot each: a 100 x 100
// grid keeps the window's thread free.
void TSeriesMapTest::cellsWaitForTheRefresh()
{
    TSeriesMap map;
    map.resize(400, 300);
    QSignalSpy replotted(&map, &QCustomPlot::afterReplot);
    map.Begin({TSweepInput::Angle, 0.0, 6.0, 100}, {TSweepInput::Eccentricity, 0.001, 0.01, 100}, "a", "b", "c");
    QCoreApplication::processEvents();
    const int afterBegin = replotted.count();
    for (std::size_t run = 0; run < 10000; ++run)
        map.SetCell(run, static_cast<double>(run % 37));
    QCoreApplication::processEvents();
    QCOMPARE(replotted.count(), afterBegin);
    QTRY_COMPARE_WITH_TIMEOUT(replotted.count(), afterBegin + 1, 2000);
    QCOMPARE(map.ColourMap->dataRange(), QCPRange(0.0, 36.0));
    // The last axis varies fastest, and runs up.
    QCOMPARE(map.CellAt(map.CellCentre(101)), std::optional<std::size_t>(101));
    QVERIFY(map.CellCentre(101).y() < map.CellCentre(100).y());
    QVERIFY(map.CellCentre(200).x() > map.CellCentre(100).x());
}

// Waiting cells white, cells without a value grey, a dot over a noted
// cell; the key names the three, and the scale spans the values present
// or gives way to a line that says why.
void TSeriesMapTest::cellKindsAndTheirKey()
{
    TSeriesMap map;
    map.resize(400, 340);
    map.Begin({TSweepInput::Angle, 0.0, 2.0, 3}, {TSweepInput::Eccentricity, 0.001, 0.003, 3}, "a", "b", "наклон");
    QVERIFY(!map.ShowsScale());
    QVERIFY(!map.NoValueLine->visible());
    map.SetCell(0, 1.0);
    map.SetCell(1, 2.0);
    map.SetCell(2, std::nullopt);
    map.SetCell(3, 3.0, true);
    map.SetCell(4, std::nullopt, true);
    map.Refresh();
    QVERIFY(map.ShowsScale());
    QCOMPARE(map.ColourMap->dataRange(), QCPRange(1.0, 3.0));
    QVERIFY(!map.NoValueLine->visible());
    QStringList key;
    for (int i = 0; i < map.Key->itemCount(); ++i)
        key << qobject_cast<QCPPlottableLegendItem*>(map.Key->item(i))->plottable()->name();
    QCOMPARE(key, (QStringList{"ожидает", "нет значения", "примечание"}));

    map.replot();
    const QImage picture = ChartPicture(&map);
    const auto centre = [&](std::size_t run) { return picture.pixelColor(map.CellCentre(run).toPoint()); };
    const QCPColorMap* colours = map.ColourMap;
    for (std::size_t run : {0, 1})
        QCOMPARE(centre(run).rgb(), colours->gradient().color(*map.CellValue(run), colours->dataRange()));
    QCOMPARE(centre(2), kNoValueColour);
    QCOMPARE(centre(3), kNotedColour);
    QCOMPARE(centre(4), kNotedColour);
    for (std::size_t run = 5; run < 9; ++run)
        QCOMPARE(centre(run), kWaitingColour);
    // Beside the dot, the noted cells keep their own colour.
    const QPoint beside = map.CellCentre(4).toPoint() + QPoint(6, 6);
    QCOMPARE(picture.pixelColor(beside), kNoValueColour);

    // A figure no run has: no scale, the previous range not kept, and a line.
    map.ClearCells("от физики");
    for (std::size_t run = 0; run < 9; ++run)
        map.SetCell(run, std::nullopt);
    map.Refresh();
    QVERIFY(!map.ShowsScale());
    QVERIFY(map.NoValueLine->visible());
    QVERIFY(map.NoValueLine->text().contains(QStringLiteral("«от физики»")));
}

// At the default size the values varied, how each run ended and the figure
// the map shows are in view without scrolling; extra width goes to the map;
// the map and the slope chart are titled with their figure and the inputs
// not varied.
void TSeriesMapTest::layoutShowsTheFigureAndWidensTheMap()
{
    TGridFixture f;
    f.Window.resize(1060, 700);
    f.Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.Window));
    f.Enter(2, {"0", "6.2832", "7"}, 1, {"0.001", "0.01", "9"});
    QCOMPARE(f.RunToEnd().Shown, 0);
    // The smoothed change: a column after the smoothed slope, moved before it.
    f.Window.FigureBox()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    const QHeaderView* header = f.Window.Table()->horizontalHeader();
    const int figure = f.Window.TableModel()->ColumnOf(static_cast<TSummaryField>(f.Window.FigureBox()->currentData().toInt()));
    QVERIFY(figure >= 0);
    QCOMPARE(header->visualIndex(figure), f.Window.TableModel()->StatusColumn() + 1);
    for (int column : {0, 1, f.Window.TableModel()->StatusColumn(), figure})
        QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <= header->viewport()->width(),
                 qPrintable(ColumnTitle(f.Window.Table(), column)));
    QCOMPARE(f.Window.Map()->Title->text(),
             f.Window.FigureBox()->currentText() + "\ndt = 200 · ΔV = 0 · снос вкл. · полусумма");

    const int tableWidth = f.Window.Table()->width();
    const int mapWidth = f.Window.Map()->width();
    f.Window.resize(1460, 700);
    QTRY_VERIFY(f.Window.Map()->width() >= mapWidth + 350);
    QCOMPARE(f.Window.Table()->width(), tableWidth);

    // One input: the slope chart's title.
    f.Enter(1, {"100", "200", "2"}, 0, {"", "", ""});
    QCOMPARE(f.RunToEnd().Shown, 0);
    QCOMPARE(f.Window.SlopeTitle()->text(), QStringLiteral("сглаж. наклон, м/сут\ne = 0.005 · φ0 = 1.57 · ΔV = 0 · снос вкл. · полусумма"));
}

// 10,000 refused steps arrive faster than the window shows them: a stop
// still shows every one that came before it returns, and ends the series.
void TSeriesMapTest::stopAmidAFloodOfResults()
{
    TGridFixture f;
    QSignalSpy ended(&f.Window, &TSeriesWindow::SeriesEnded);
    f.Enter(1, {"-100", "-1", "100"}, 3, {"0", "6", "100"});
    f.Window.Start();
    // The window's thread busy meanwhile: the results wait for it.
    QThread::msleep(300);
    f.Window.Stop();

    QVERIFY(!f.Window.IsRunning());
    QCOMPARE(ended.count(), 1);
    int shown = 0;
    for (int row = 0; row < 10000; ++row) {
        const QString status = CellText(f.Window.Table(), row, 2);
        if (f.Window.Results()[row]) {
            ++shown;
            QVERIFY2(status.startsWith(QStringLiteral("отказ: ")), qPrintable(status));
            QVERIFY(f.Window.Map()->IsNoValue(static_cast<std::size_t>(row)));
        } else {
            QVERIFY2(status == QStringLiteral("прерван") || status == QStringLiteral("не начат"), qPrintable(status));
        }
    }
    QCOMPARE(f.Window.Progress()->value(), shown);
}

// Without a second input the series is as it was: no second column, the slope chart.
void TSeriesMapTest::oneInputKeepsTheSlopeChart()
{
    TGridFixture f;
    f.Enter(2, {"0", "6", "3"}, 0, {"", "", ""});
    QVERIFY(!f.Window.SecondFromEdit()->isEnabled());
    QCOMPARE(f.RunToEnd().Shown, 0);
    QVERIFY(!f.Window.SecondAxis());
    QCOMPARE(f.Window.Charts()->currentIndex(), 0);
    QCOMPARE(ColumnTitle(f.Window.Table(), 1), QStringLiteral("итог"));
    QCOMPARE(f.Window.SlopeGraph()->dataCount(), 3);
}

// Every column of the summary's one table is where its entry says: in the
// saved table's header, in its descriptor with the unit and description, in
// the series table with its title and the value jobs/ gives, and among the
// map's figures; the window names none itself.
void TSeriesMapTest::everySummaryColumnShows()
{
    TGridFixture f;
    f.Window.StepErrorBox()->setChecked(true);
    f.Window.ReferenceBox()->setChecked(true);
    f.Window.ErrorCheckBox()->setChecked(true);
    f.Enter(2, {"0", "3", "2"}, 1, {"100", "200", "2"});
    QCOMPARE(f.RunToEnd().Shown, 0);
    QTemporaryDir folder;
    f.Window.SaveDialog().Ask = [&folder](QWidget*, const QString&, const QString&, const QStringList&, QString*) {
        return folder.filePath("table.csv");
    };
    f.Window.SaveTableButton()->click();
    QFile csv(folder.filePath("table.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList header = QString::fromUtf8(csv.readLine()).trimmed().split(QLatin1Char(','));
    QFile descriptor(folder.filePath("table.datapackage.json"));
    QVERIFY(descriptor.open(QIODevice::ReadOnly));
    const QJsonArray fields = QJsonDocument::fromJson(descriptor.readAll())
                                  .object()["resources"].toArray()[0].toObject()["schema"].toObject()["fields"].toArray();
    QStringList tableTitles;
    for (int column = 0; column < f.Window.Table()->model()->columnCount(); ++column)
        tableTitles << ColumnTitle(f.Window.Table(), column);
    QStringList mapTitles;
    for (int i = 0; i < f.Window.FigureBox()->count(); ++i)
        mapTitles << f.Window.FigureBox()->itemText(i);

    // Every column a series of the window can have: all but those of the
    // derivatives and of drawn runs, which only the command line offers.
    TStudyOptions everything;
    everything.Smoothed = everything.StepError = everything.Reference = everything.ErrorCheck = true;
    everything.Extrapolated = true;
    const std::vector<const TSummaryColumn*> columns = CsvSummaryColumns(everything);
    QCOMPARE(header.size(), static_cast<int>(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const TSummaryColumn& column = *columns[i];
        const QString name = QString::fromUtf8(column.Name);
        const QString title = QString::fromUtf8(column.Title);
        QCOMPARE(header[static_cast<int>(i)], name);
        const QJsonObject field = fields[static_cast<int>(i)].toObject();
        QCOMPARE(field["name"].toString(), name);
        QCOMPARE(field["description"].toString(), QString::fromUtf8(column.Description));
        QCOMPARE(field["unit"].toString(), QString::fromUtf8(column.Unit));

        // Two value columns, then the summary's.
        const int place = static_cast<int>(tableTitles.indexOf(title));
        QCOMPARE(place >= 2, column.Table == TTableShow::Yes);
        for (int row = 0; place >= 2 && row < f.Window.Table()->model()->rowCount(); ++row) {
            const TSummaryValue value =
                SummaryValue(*f.Window.Results()[static_cast<std::size_t>(row)], row + 1, column.Field);
            if (column.Kind == TSummaryKind::Number)
                QCOMPARE(CellText(f.Window.Table(), row, place, Qt::ToolTipRole),
                         value.Number ? QString::fromStdString(ShortestNumberText(*value.Number, ".")) : QString());
        }
        const int figure = static_cast<int>(mapTitles.indexOf(title));
        QCOMPARE(figure >= 0, column.MapPlace > 0);
        if (figure < 0)
            continue;
        f.Window.FigureBox()->setCurrentIndex(figure);
        for (std::size_t run = 0; run < 4; ++run)
            QVERIFY(f.Window.Map()->CellValue(run) == SummaryValue(*f.Window.Results()[run], run + 1, column.Field).Number);
    }
}

void TSeriesMapTest::placement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("beside");
    QTest::addColumn<QRect>("frame");

    // A client area of 1060 x 700 wanted, 700 x 500 at least, a frame of 1, 20, 1, 5.
    QTest::newRow("room at the right") << QRect(0, 0, 2560, 1400) << QRect(10, 10, 801, 470)
                                       << QRect(811, 10, 1062, 725);
    QTest::newRow("room at the left only") << QRect(0, 0, 2560, 1400) << QRect(1400, 50, 801, 470)
                                           << QRect(338, 50, 1062, 725);
    QTest::newRow("narrowed beside it") << QRect(0, 0, 1600, 1170) << QRect(0, 0, 801, 470)
                                        << QRect(801, 0, 799, 725);
    // A scale factor of 2 on 1600 x 1200: 800 x 585 free.
    QTest::newRow("scale factor 2") << QRect(0, 0, 800, 585) << QRect(0, 0, 801, 470)
                                    << QRect(0, 0, 800, 585);
    QTest::newRow("moved up from the bottom") << QRect(0, 0, 1920, 1050) << QRect(0, 600, 801, 470)
                                              << QRect(801, 325, 1062, 725);
    QTest::newRow("no main window") << QRect(0, 0, 1600, 1170) << QRect() << QRect(269, 222, 1062, 725);
}

// Within the free area, beside the main window where there is room.
void TSeriesMapTest::placement()
{
    QFETCH(QRect, available);
    QFETCH(QRect, beside);
    QFETCH(QRect, frame);
    QCOMPARE(WindowPlacement(available, beside, QSize(1060, 700), QSize(700, 500), QMargins(1, 20, 1, 5)), frame);
}

QTEST_MAIN(TSeriesMapTest)
#include "series_map_test.moc"
