// The chart in a window of its own, and the window's help.

#include "tests/support/window_test_support.h"
#include "window/Unit1.h"
#include "window/chart.h"
#include "window/chart_scale.h"
#include "window/chart_window.h"
#include "window/help_text.h"
#include "window/run_status.h"

#include <QAction>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <qcustomplot.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

class TestChartWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { form_.reset(); }

    void chartWindowFollowsARunAndSavesAtItsSize();
    void closingGivesTheChartBack();
    void chartWindowScalesAndShortensLabels();
    void helpSaysWhatTheFiguresAreAndTheKeys();

private:
    std::unique_ptr<TForm1> form_;
};

void TestChartWindow::init()
{
    form_ = std::make_unique<TForm1>(QStringLiteral("."));
    // Each showing of the run's points is a replot the test can see.
    form_->Timings().ProgressDelay = 0;
    form_->Timings().RefreshInterval = 20;
}

// Opened, the window takes the very chart: a run grows in it, at its size,
// and a picture saved from it has that size; F9 again gives it back.
void TestChartWindow::chartWindowFollowsARunAndSavesAtItsSize()
{
    TForm1& form = *form_;
    QVERIFY(ShowActive(form));
    const QRect home = form.Chart1()->geometry();
    form.ChartWindowAction()->trigger();
    QVERIFY(form.ChartWindow()->isVisible());
    QCOMPARE(form.Chart1()->window(), form.ChartWindow());
    auto* placeholder = form.findChild<QLabel*>(QStringLiteral("ChartPlaceholder"));
    QVERIFY(placeholder && placeholder->isVisible());
    form.ChartWindow()->resize(1200, 700);
    // The chart takes the width and all the height but the status strip's.
    QTRY_COMPARE(form.Chart1()->width(), 1200);
    auto* status = form.ChartWindow()->findChild<QLabel*>(QStringLiteral("ChartWindowStatus"));
    QVERIFY(status);
    QTRY_VERIFY(form.Chart1()->height() > 600 && form.Chart1()->geometry().bottom() < status->geometry().top());

    // A run of many seconds: its points show in the chart window while it goes on.
    SetFields(form, {"0.005", "0.05", "1.57", "0.0"});
    int replotsDuringRun = 0;
    connect(form.Chart1(), &QCustomPlot::afterReplot, &form, [&] { replotsDuringRun += form.IsRunning(); });
    form.Button1()->click();
    QVERIFY(form.IsRunning());
    QTRY_VERIFY_WITH_TIMEOUT(form.Series1()->Graph()->dataCount() > 0 && replotsDuringRun > 1, 20000);
    QVERIFY(form.IsRunning());
    QCOMPARE(form.Chart1()->window(), form.ChartWindow());
    // Esc there stops it.
    form.ChartWindow()->activateWindow();
    QTRY_VERIFY(form.ChartWindow()->isActiveWindow());
    QTest::keyClick(form.ChartWindow()->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!form.IsRunning());
    QVERIFY(form.Series1()->Count() > 0);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("wide.png"));
    form.SaveDialog().Ask = [&path](QWidget*, const QString&, const QString&, const QStringList&, QString*) {
        return path;
    };
    form.SavePictureAction()->trigger();
    QCOMPARE(QImage(path).size(), form.Chart1()->size() * 2);
    QCOMPARE(ChartPicture(form.Chart1()).size(), form.Chart1()->size());

    form.ChartWindowAction()->trigger();
    QVERIFY(!form.ChartWindow()->isVisible());
    QCOMPARE(form.Chart1()->parentWidget(), &form);
    QCOMPARE(form.Chart1()->geometry(), home);
    QVERIFY(form.Chart1()->isVisible());
    QVERIFY(!placeholder->isVisible());
}

// Closing the window, or the form, gives the chart back to the form.
void TestChartWindow::closingGivesTheChartBack()
{
    TForm1& form = *form_;
    QVERIFY(ShowActive(form));
    form.ChartWindowAction()->trigger();
    QVERIFY(form.ChartWindow()->close());
    QCOMPARE(form.Chart1()->parentWidget(), &form);
    QCOMPARE(form.Chart1()->geometry(), QRect(16, 104, 777, 425));

    form.ChartWindowAction()->trigger();
    QCOMPARE(form.Chart1()->window(), form.ChartWindow());
    form.close();
    QVERIFY(!form.ChartWindow()->isVisible());
    QCOMPARE(form.Chart1()->parentWidget(), &form);

    // A form destroyed with its chart away takes it along.
    form.show();
    form.ChartWindowAction()->trigger();
    QCOMPARE(form.Chart1()->window(), form.ChartWindow());
    form_.reset();
}

// In the chart's window the value axis names its quantity and labels short
// beside an offset, and Ctrl+=, Ctrl+− and Ctrl+0 scale text and lines;
// the scale is kept for the next opening and offered to the next picture.
// Back in the form, the chart is as it was.
void TestChartWindow::chartWindowScalesAndShortensLabels()
{
    TForm1& form = *form_;
    QVERIFY(ShowActive(form));
    std::vector<TChartPoint> points;
    for (int i = 0; i < 50; ++i)
        points.push_back({0.25 * i, 26656000.0 + 100.0 * std::sin(i)});
    form.Series1()->Set(points);
    ShowAllPoints(form.Chart1());
    QCPAxis* values = form.Chart1()->yAxis;
    const QFont font = values->tickLabelFont();
    const double width = form.Series1()->Graph()->pen().widthF();
    const auto labels = [&form, values] {
        form.Chart1()->replot();
        const QVector<QString> shown = values->tickVectorLabels();
        return QStringList(shown.begin(), shown.end());
    };
    const QStringList formLabels = labels();

    form.ChartWindowAction()->trigger();
    QTRY_VERIFY(form.ChartWindow()->isActiveWindow());
    QStringList shortLabels = labels();
    QCOMPARE(values->label(), QStringLiteral("a − 26 656 000, м"));
    QVERIFY(!shortLabels.isEmpty());
    for (const QString& label : shortLabels)
        QVERIFY2(label.size() <= 4, qPrintable(shortLabels.join('|')));

    QTest::keyClick(form.ChartWindow()->windowHandle(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(form.ChartWindow()->Scale(), 1.25);
    QCOMPARE(values->tickLabelFont(), ScaledFont(font, 1.25));
    QVERIFY(QFontInfo(values->tickLabelFont()).pixelSize() > QFontInfo(font).pixelSize());
    labels();
    QCOMPARE(form.Series1()->Graph()->pen().widthF(), width * 1.25);
    QCOMPARE(form.SaveDialog().Picture.FontScale, 1.25);
    QWindow* window = form.ChartWindow()->windowHandle();
    QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(form.ChartWindow()->Scale(), 0.8);
    QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(form.ChartWindow()->Scale(), 1.0);
    QCOMPARE(values->tickLabelFont(), font);
    QCOMPARE(form.SaveDialog().Picture.FontScale, 1.0);
    QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);

    form.ChartWindowAction()->trigger();
    QCOMPARE(values->label(), QStringLiteral("метры"));
    QCOMPARE(values->tickLabelFont(), font);
    QCOMPARE(labels(), formLabels);
    QCOMPARE(form.Series1()->Graph()->pen().widthF(), width);

    form.ChartWindowAction()->trigger();
    QCOMPARE(values->tickLabelFont(), ScaledFont(font, 1.25));
    QCOMPARE(form.SaveDialog().Picture.FontScale, 1.25);
}

void TestChartWindow::helpSaysWhatTheFiguresAreAndTheKeys()
{
    TForm1& form = *form_;
    QVERIFY(ShowActive(form));
    const TShownBox box = Perform(&form, [&form] { form.HelpAction()->trigger(); });
    QCOMPARE(box.Shown, 1);
    QCOMPARE(box.Text, HelpText());
    for (const char* word : {"err = 2·(y(dt) − y(dt/2))", "Эталон", "F7", "F8", "F9", "Ctrl+S", "Esc", "«обычно»",
                             "«примечание»", "«проверка оценки»", "полым маркером", "«для печати»", "Ctrl+="})
        QVERIFY2(box.Text.contains(QString::fromUtf8(word)), word);
    QCOMPARE(form.HelpAction()->shortcut(), QKeySequence(Qt::Key_F1));
    // The status line's tooltip: the whole line, then what its figures are, where it gives any.
    QLabel line;
    ShowStatusText(&line, QStringLiteral("Готово: 109 точек за 0,33 с"));
    QCOMPARE(line.toolTip(), QStringLiteral("Готово: 109 точек за 0,33 с"));
    ShowStatusText(&line, QStringLiteral("Готово: 109 точек за 0,33 с; погрешность шага до 19 м"));
    QCOMPARE(line.toolTip(), QStringLiteral("Готово: 109 точек за 0,33 с; погрешность шага до 19 м\n\n") + StatusFiguresTip());
}

} // namespace

QTEST_MAIN(TestChartWindow)
#include "chart_window_test.moc"
