#pragma once

// The program's one window: the input fields, the drift switch, the three
// plotting modes, the four commands and the chart.

#include "orbit/types.h"

#include <QLocale>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QCustomPlot;
class QEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TChartExplorer;
class TChartSeries;
class TKeptCurves;
class TSeriesWindow;
class QAction;

// Whether "Эволюция полуоси" may smooth: set by a run in pmHalfSumOfApsides,
// cleared at every Calculate, left alone by the smoothing.
extern bool SmoothingAllowed;

// The work arrays of the last smoothing, n - 2 long each.
extern std::vector<double> SmoothX;
extern std::vector<double> SmoothY;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // `decimalSeparator` is the one the four fields are read with, and the
    // one the chart writes its numbers with; the chart groups digits with
    // `groupSeparator`, or with the other one of "." and "," where the two
    // separators are the same.
    explicit TForm1(const QString& decimalSeparator = QLocale::system().decimalPoint(),
                    const QString& groupSeparator = QLocale::system().groupSeparator(), QWidget* parent = nullptr);
    ~TForm1() override;

    QCustomPlot* Chart1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QPushButton* Button1;
    QPushButton* Button2;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QCheckBox* CheckBox1;
    QLineEdit* Edit4;
    QRadioButton* RadioButton3;
    QPushButton* Button3;
    QPushButton* Button4;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;

    std::unique_ptr<TChartSeries> Series1; // raw results, red
    std::unique_ptr<TChartSeries> Series2; // smoothed semi-axis, green

    TChartExplorer* ChartExplorer; // zoom, pan, tooltip and context menu of Chart1
    TKeptCurves* KeptCurves;       // earlier results on Chart1, with their legend
    QProgressBar* RunProgress;     // over Chart1 while a long run goes on
    int RunProgressDelay = 1000;   // ms a run lasts before RunProgress shows

    QAction* SeriesAction;        // «Серия расчётов…», Ctrl+R
    TSeriesWindow* SeriesWindow = nullptr; // made at its first opening

    void Button1Click(); // Calculate
    void Button2Click(); // Exit
    void Button3Click(); // Semi-axis evolution
    void Button4Click(); // Copy

    // Opens the series window, or brings it to the front.
    void OpenSeriesWindow();

    // The mode of the checked radio button.
    TPlotMode CheckedMode() const;

protected:
    bool event(QEvent* event) override;

private:
    void RunCommand(const std::function<void()>& command);
    double FieldValue(const QLineEdit* edit) const;
    void KeepCheckedModeTabStop();
    void FitFrame();

    std::string decimalSeparator_; // UTF-8
    bool frameFitted_ = false;
};
