#include "window/Unit1.h"

#include "jobs/accuracy_figures.h"
#include "window/accuracy_layers.h"
#include "window/chart.h"
#include "window/chart_explorer.h"
#include "window/chart_export.h"
#include "window/chart_window.h"
#include "window/help_text.h"
#include "window/data_export.h"
#include "window/error_report.h"
#include "window/input_gate.h"
#include "window/kept_curves.h"
#include "window/message_box.h"
#include "window/run_frame.h"
#include "window/note_box.h"
#include "window/run_progress.h"
#include "window/run_status.h"
#include "window/stand_out_marks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QShortcut>
#include <QTimer>

#include <cstddef>
#include <exception>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace {

// Outer geometry of the window where a window manager adds a frame.
constexpr int kOuterLeft = 130;
constexpr int kOuterTop = 110;
constexpr int kOuterWidth = 813;
constexpr int kOuterHeight = 573;

template <class TControl>
TControl* Place(TControl* control, const char* name, int left, int top, int width, int height)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(left, top, width, height);
    return control;
}

QFont BoldFont(const QFont& windowFont, int pixelSize)
{
    QFont font = windowFont;
    font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

QLabel* MakeLabel(QWidget* form, const char* name, int left, int top, int width, int height,
                  const QString& caption)
{
    auto* label = Place(new QLabel(caption, form), name, left, top, width, height);
    label->setFont(BoldFont(form->font(), 11));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// How the chart writes numbers: with the decimal separator the fields are
// read with, grouped with `groupSeparator`, unless that is the decimal
// separator itself: then with the other one of "." and ",".
TNumberSeparators ShownSeparators(const QString& decimalSeparator, const QString& groupSeparator)
{
    TNumberSeparators separators;
    separators.Decimal = decimalSeparator;
    separators.Group = groupSeparator;
    if (separators.Group == decimalSeparator)
        separators.Group = decimalSeparator == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
    return separators;
}

// The busy cursor for the length of a smoothing, restored also when it fails.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

const QString kFirstPlotHalfSum = QStringLiteral("Сначала постройте полусумму апсид!");
const QString kPlotNewHalfSum = QStringLiteral("Постройте новую полусумму апсид!");
const QString kChartCopied = QStringLiteral("Диаграмма скопирована в буфер");
const QString kSeriesRunning = QStringLiteral("Идёт серия расчётов: дождитесь её конца или прервите её");

} // namespace

TForm1::TForm1(const QString& decimalSeparator, const QString& groupSeparator, QWidget* parent)
    : QWidget(parent), decimalSeparator_(decimalSeparator.toStdString()),
      chartSeparators_(ShownSeparators(decimalSeparator, groupSeparator)),
      // Its workers only post; Qt drops a post should the form be gone by then.
      document_(std::make_unique<TFormDocument>(
          [this] { QMetaObject::invokeMethod(this, [this] { StudyNews(); }, Qt::QueuedConnection); }))
{
    SetLook();
    CreateChart();
    CreateControls();
    ConnectControls();
    SetTabOrder();
    CreateKeys();
    // Without a window manager the frame is the client area itself, which
    // then gets the whole outer size; FitFrame shrinks it once a frame shows.
    resize(kOuterWidth, kOuterHeight);
    move(kOuterLeft, kOuterTop);
}

// The window's name, its aqua panel and its font.
void TForm1::SetLook()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kestrova"));
    QPalette aqua = palette();
    aqua.setColor(QPalette::Window, QColor(0, 255, 255));
    setPalette(aqua);
    setAutoFillBackground(true);
    // Where "MS Sans Serif" is missing, Liberation Sans (Arial's metrics)
    // keeps every caption inside its control; wider stand-ins clip them.
    QFont windowFont;
    windowFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    windowFont.setPixelSize(11);
    setFont(windowFont);
}

// chart1_ with its series, its mouse, its kept curves and accuracy layers,
// and the strip below it for a run's progress.
void TForm1::CreateChart()
{
    // Created in tab order, so that the focus chain starts out as it ends up.
    chart1_ = Place(new QCustomPlot(this), "Chart1", 16, 104, 777, 425);
    chart1_->setFocusPolicy(Qt::StrongFocus);
    const TNumberSeparators& separators = chartSeparators_;
    const TChartGraphs graphs = SetUpChart(chart1_, separators);
    series1_ = std::make_unique<TChartSeries>(graphs.Series1);
    series2_ = std::make_unique<TChartSeries>(graphs.Series2);
    chartExplorer_ = new TChartExplorer(chart1_, {series1_.get(), series2_.get()}, separators);
    keptCurves_ = new TKeptCurves(chart1_, DecimalSeparator());
    accuracyLayers_ = new TAccuracyLayers(chart1_);
    noteBox_ = new TNoteBox(chart1_);
    standOutMarks_ = new TStandOutMarks(chart1_);
    // In the strip below the chart with the stop button, where they cover
    // no curve; hidden until a run has lasted timings_.ProgressDelay. The strip's
    // status line is empty during a run.
    runProgressBar_ = Place(new QProgressBar(this), "RunProgress", 16, 531, 689, 16);
    runProgressBar_->setRange(0, 100);
    runProgressBar_->setAlignment(Qt::AlignCenter);
    runProgressBar_->setFocusPolicy(Qt::NoFocus);
    runProgressBar_->hide();
    // Esc stops a run from the keyboard: the button needs no focus.
    stopButton_ = Place(new QPushButton(QStringLiteral("Прервать"), this), "StopButton", 713, 530, 80, 18);
    stopButton_->setFocusPolicy(Qt::NoFocus);
    stopButton_->hide();
}

// The fields, buttons, mode buttons, the drift switch, the labels and the status line.
void TForm1::CreateControls()
{
    edit1_ = Place(new QLineEdit(QStringLiteral("0.005"), this), "Edit1", 16, 24, 89, 21);
    edit2_ = Place(new QLineEdit(QStringLiteral("2"), this), "Edit2", 168, 24, 73, 21);
    edit3_ = Place(new QLineEdit(QStringLiteral("1.57"), this), "Edit3", 352, 24, 81, 21);
    button1_ = Place(new QPushButton(QStringLiteral("РАССЧИТАТЬ!"), this), "Button1", 528, 16, 129, 33);
    button1_->setFont(BoldFont(font(), 13));
    button2_ = Place(new QPushButton(QStringLiteral("ВЫЙТИ"), this), "Button2", 680, 16, 113, 33);
    button2_->setFont(BoldFont(font(), 13));
    radioButton1_ = Place(new QRadioButton(QStringLiteral("Полуось минус полусумма"), this),
                         "RadioButton1", 16, 48, 185, 17);
    radioButton1_->setFont(BoldFont(font(), 11));
    radioButton2_ = Place(new QRadioButton(QStringLiteral("Полуось минус апсиды"), this),
                         "RadioButton2", 16, 64, 169, 17);
    radioButton2_->setFont(BoldFont(font(), 11));
    checkBox1_ = Place(new QCheckBox(QStringLiteral("Снос включён"), this), "CheckBox1", 208, 80, 113, 17);
    checkBox1_->setFont(BoldFont(font(), 11));
    checkBox1_->setChecked(true);
    edit4_ = Place(new QLineEdit(QStringLiteral("0.0"), this), "Edit4", 352, 72, 81, 21);
    // Siblings with auto-exclusive checking: the three radio buttons are one group.
    radioButton3_ = Place(new QRadioButton(QStringLiteral("Полусумма апсид"), this),
                         "RadioButton3", 16, 80, 137, 17);
    radioButton3_->setFont(BoldFont(font(), 11));
    radioButton3_->setChecked(true);
    button3_ = Place(new QPushButton(QStringLiteral("Эволюция полуоси"), this), "Button3", 528, 56, 129, 33);
    button3_->setFont(BoldFont(font(), 11));
    button4_ = Place(new QPushButton(QStringLiteral("Сохр. в буфер"), this), "Button4", 680, 56, 113, 33);
    button4_->setFont(BoldFont(font(), 11));

    labels_[0] = MakeLabel(this, "Label1", 16, 8, 97, 13, QStringLiteral("Эксцентриситет"));
    labels_[1] = MakeLabel(this, "Label2", 160, 8, 124, 13, QStringLiteral("Шаг интегрирования"));
    labels_[2] = MakeLabel(this, "Label3", 248, 32, 22, 13, QStringLiteral("сек"));
    labels_[3] = MakeLabel(this, "Label4", 344, 8, 95, 13, QStringLiteral("Стартовый угол"));
    labels_[4] = MakeLabel(this, "Label5", 440, 32, 22, 13, QStringLiteral("рад"));
    labels_[5] = MakeLabel(this, "Label6", 328, 56, 175, 13, QStringLiteral("Стартовая добавка скорости"));
    labels_[6] = MakeLabel(this, "Label7", 440, 80, 23, 13, QStringLiteral("м/с"));
    // In the strip below the chart; empty until the first run ends.
    runStatus_ = Place(new QLabel(this), "RunStatus", 16, 531, 777, 15);
    runStatus_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The bar and its button lie over the status line, which is empty during a run.
    runProgressBar_->raise();
    stopButton_->raise();
}

void TForm1::ConnectControls()
{
    connect(button1_, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(button2_, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(button3_, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(button4_, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(stopButton_, &QPushButton::clicked, this, &TForm1::StopRun);
    // Enter presses a focused push button, as Space does.
    for (QPushButton* button : {button1_, button2_, button3_, button4_})
        button->installEventFilter(this);
    connect(radioButton1_, &QRadioButton::toggled, this, &TForm1::KeepCheckedModeTabStop);
    connect(radioButton2_, &QRadioButton::toggled, this, &TForm1::KeepCheckedModeTabStop);
    connect(radioButton3_, &QRadioButton::toggled, this, &TForm1::KeepCheckedModeTabStop);
    KeepCheckedModeTabStop();
}

// Created in tab order already; the chain is set all the same, in one place.
void TForm1::SetTabOrder()
{
    QWidget* const tabOrder[] = {chart1_,       edit1_,        edit2_,     edit3_,        button1_,
                                 button2_,      radioButton1_, radioButton2_, checkBox1_, edit4_,
                                 radioButton3_, button3_,      button4_};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

// What the keyboard does beyond the controls: the input gate, Esc, the
// run's refresh timer and the commands with their shortcuts.
void TForm1::CreateKeys()
{
    // Installed after the Enter filter, so that it sees the keys first.
    inputGate_ = new TInputGate(this,
                                {edit1_, edit2_, edit3_, edit4_, radioButton1_, radioButton2_, radioButton3_, checkBox1_,
                                 button1_, button3_, button4_},
                                {chart1_, button2_}, chart1_);
    stopShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopShortcut_->setEnabled(false);
    connect(stopShortcut_, &QShortcut::activated, this, &TForm1::StopRun);
    runRefresh_ = new QTimer(this);
    // Never early: the first showing is due when the run counts as long.
    runRefresh_->setTimerType(Qt::PreciseTimer);
    connect(runRefresh_, &QTimer::timeout, this, &TForm1::ShowRunProgress);
    CreateActions();
}

TForm1::~TForm1()
{
    // The chart goes home before the form's children go.
    chartWindow_->GiveBack();
    // The document's workers post to this form: none may outlive it.
    document_.reset();
    delete accuracyLayers_;
}

// The commands of the chart's menu, below its own two, in this order.
void TForm1::CreateActions()
{
    keepAction_ = AddAction(QStringLiteral("Оставить для сравнения"), QKeySequence(Qt::CTRL | Qt::Key_D),
                           &TForm1::KeepShownCurves);
    removeKeptAction_ = AddAction(QStringLiteral("Убрать сравнения"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                                 &TForm1::RemoveKeptCurves);
    savePictureAction_ = AddAction(QStringLiteral("Сохранить рисунок…"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                  &TForm1::SaveChartPicture);
    saveDataAction_ = AddAction(QStringLiteral("Сохранить данные…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                               &TForm1::SaveShownData);
    copyAction_ = AddAction(QStringLiteral("Сохр. в буфер"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                           &TForm1::Button4Click);
    seriesAction_ = AddAction(QStringLiteral("Серия расчётов…"), QKeySequence(Qt::CTRL | Qt::Key_R),
                             &TForm1::OpenSeriesWindow);
    // F7 and F8: a field of a real X server's window takes Ctrl+E for itself.
    stepErrorAction_ = AddAction(QStringLiteral("Погрешность шага"), QKeySequence(Qt::Key_F7),
                                &TForm1::AccuracySwitched);
    errorCheckAction_ = AddAction(QStringLiteral("Проверка оценки"), QKeySequence(Qt::SHIFT | Qt::Key_F7),
                                &TForm1::AccuracySwitched);
    referenceAction_ = AddAction(QStringLiteral("Эталон (физика)"), QKeySequence(Qt::Key_F8),
                                &TForm1::AccuracySwitched);
    extrapolatedAction_ = AddAction(QStringLiteral("Уточнённая кривая"), QKeySequence(Qt::SHIFT | Qt::Key_F8),
                                    &TForm1::AccuracySwitched);
    for (QAction* action : {stepErrorAction_, errorCheckAction_, referenceAction_, extrapolatedAction_})
        action->setCheckable(true);
    // The check and the extrapolated curve are the estimate's: each brings F7 with it and goes with it.
    for (QAction* part : {errorCheckAction_, extrapolatedAction_}) {
        connect(part, &QAction::toggled, stepErrorAction_, [this](bool on) {
            if (on)
                stepErrorAction_->setChecked(true);
        });
        connect(stepErrorAction_, &QAction::toggled, part, [part](bool on) {
            if (!on)
                part->setChecked(false);
        });
    }
    chartWindowAction_ = AddAction(QStringLiteral("График в отдельном окне"), QKeySequence(Qt::Key_F9),
                                  &TForm1::ToggleChartWindow);
    helpAction_ = AddAction(QStringLiteral("Справка"), QKeySequence(Qt::Key_F1), &TForm1::ShowHelp);
    chartExplorer_->AddMenuActions({keepAction_, removeKeptAction_, savePictureAction_, saveDataAction_, copyAction_,
                                    seriesAction_, stepErrorAction_, errorCheckAction_, referenceAction_,
                                    extrapolatedAction_, chartWindowAction_, helpAction_});
    // The two buttons' own keys, outside the menu.
    calculateAction_ = AddAction(QStringLiteral("РАССЧИТАТЬ!"), QKeySequence(Qt::Key_F5), &TForm1::Button1Click);
    calculateAction_->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_Return),
                                   QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    evolutionAction_ = AddAction(QStringLiteral("Эволюция полуоси"), QKeySequence(Qt::CTRL | Qt::Key_G),
                                &TForm1::Button3Click);
    // Every key of the form works in the chart's own window too.
    chartWindow_ = new TChartWindow(chart1_, this, chart1_->geometry(), actions());
    // The scale of the chart's window is where the next picture's text starts.
    connect(chartWindow_, &TChartWindow::ScaleChanged, this,
            [this](double scale) { saveDialog_.Picture.FontScale = scale; });
    // There the note is in the window's strip, not over the chart.
    connect(chartWindow_, &TChartWindow::ChartMoved, this, [this] {
        noteBox_->SetAllowed(!chartWindow_->HoldsChart());
        chart1_->replot(QCustomPlot::rpQueuedReplot);
    });
    connect(chartWindow_->StopButton(), &QPushButton::clicked, this, &TForm1::StopRun);
    // Esc stops a run from there as well, while it stops one here.
    auto* stopThere = new QShortcut(QKeySequence(Qt::Key_Escape), chartWindow_);
    connect(stopThere, &QShortcut::activated, this, [this] {
        if (stopShortcut_->isEnabled())
            StopRun();
    });
}

// An action of the form: its shortcut works wherever the focus is in the
// window, and the chart's menu shows it.
QAction* TForm1::AddAction(const QString& text, const QKeySequence& shortcut, void (TForm1::*command)())
{
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(true);
    connect(action, &QAction::triggered, this, command);
    addAction(action);
    return action;
}

// While a run goes on, nothing is kept, saved or copied of a curve that is
// still growing, whose inputs the fields may no longer show.
void TForm1::EnableRunBlockedActions(bool enabled)
{
    for (QAction* action : {keepAction_, savePictureAction_, saveDataAction_, copyAction_})
        action->setEnabled(enabled);
}

void TForm1::Button1Click()
{
    if (IsRunning())
        return;
    if (seriesRunning_) {
        ShowNotice(kSeriesRunning, this);
        return;
    }
    RunCommand(
        [this] {
            ClearShownAccuracy();
            ShowStatusText(runStatus_, QString());
            noteBox_->Show({});
            chartWindow_->ShowStatus(QString(), {});
            try {
                document_->Calculate(Fields(), decimalSeparator_, WantedAccuracy());
            } catch (const std::exception& error) {
                const QString failed = FailedCalculateStatusText(QString::fromUtf8(error.what()));
                ShowStatusText(runStatus_, failed);
                chartWindow_->ShowStatus(failed, {});
                throw;
            }
            StartRun();
        },
        TViewAfter::AllPoints);
}

void TForm1::OpenSeriesWindow() { emit SeriesRequested(); }

void TForm1::ToggleChartWindow()
{
    if (chartWindow_->HoldsChart()) {
        chartWindow_->GiveBack();
        return;
    }
    // Half as large again as in the form, at first.
    chartWindow_->Open(chart1_->size() * 3 / 2);
}

void TForm1::ShowHelp() { ShowNotice(HelpText(), this); }


TFormFields TForm1::Fields() const
{
    return TFormFields{edit1_->text().toStdString(), edit2_->text().toStdString(), edit3_->text().toStdString(),
                       edit4_->text().toStdString(), checkBox1_->isChecked(), CheckedMode()};
}

TOrbitInputs TForm1::FieldInputs(std::optional<TSweepInput> notRead,
                                 const std::function<void(const TOrbitInputs&)>& afterAngle) const
{
    return FormInputs(Fields(), decimalSeparator_, notRead, afterAngle);
}

std::shared_ptr<const TFormSnapshot> TForm1::Shown() const { return document_->Snapshot(); }

// The run has been handed to the worker: the form looks busy once it lasts.
void TForm1::StartRun()
{
    keptCurves_->SetLive({series1_->Graph(), series2_->Graph()}, document_->RunInputs());
    runClock_.start();
    inputGate_->Close(timings_.LooksDelay);
    stopShortcut_->setEnabled(true);
    EnableRunBlockedActions(false);
    runProgress_ = std::make_unique<TRunProgressDisplay>(runProgressBar_, stopButton_, timings_.ProgressDelay,
                                                         QString::fromStdString(decimalSeparator_));
    chartWindowProgress_ = std::make_unique<TRunProgressDisplay>(chartWindow_->ProgressBar(), chartWindow_->StopButton(),
                                                                 timings_.ProgressDelay,
                                                                 QString::fromStdString(decimalSeparator_));
    runFrame_ = std::make_unique<TRunFrame>();
    runRefresh_->start(timings_.ProgressDelay);
    emit RunStarted();
}

bool TForm1::IsRunning() const { return document_->IsRunning(); }

void TForm1::StopRun()
{
    const TFormNews news = document_->Stop();
    if (news.RunEnded)
        FinishRun(news);
    else if (news.AccuracyShown)
        ShowAccuracyEnd(news);
}

// The run or a part has ended: what the document hands out is shown.
void TForm1::StudyNews()
{
    const TFormNews news = document_->TakeNews();
    if (news.RunEnded)
        FinishRun(news);
    else if (news.AccuracyShown)
        ShowAccuracyEnd(news);
}

// A part has ended after its run: a new curve scales the view to it; a
// band stays within its curve's reach.
void TForm1::ShowAccuracyEnd(const TFormNews& news)
{
    ShowAccuracy();
    RunCommand([] {}, news.ReferenceChanged ? TViewAfter::AllPoints : TViewAfter::AsLeft);
    if (news.AccuracyEnded)
        emit AccuracyFinished();
}

// A few times a second once a run has lasted its progress delay: the points
// found so far in the whole run's frame, unless the user has moved the
// view, and the progress.
void TForm1::ShowRunProgress()
{
    if (!IsRunning())
        return;
    if (runRefresh_->interval() != timings_.RefreshInterval)
        runRefresh_->setInterval(timings_.RefreshInterval);
    if (document_->TakeNewPoints()) {
        DrawCurves(*document_->Snapshot());
        keptCurves_->Refresh();
        runFrame_->Follow(chart1_);
        chart1_->replot(QCustomPlot::rpQueuedReplot);
    }
    runProgress_->Report(document_->Share(), runClock_.elapsed());
    chartWindowProgress_->Report(document_->Share(), runClock_.elapsed());
}

// The run's end, whichever way: its points and its status shown, the form
// given back, and a fault reported as a failed command is.
void TForm1::FinishRun(const TFormNews& news)
{
    DropRun();
    const std::shared_ptr<const TRunRecord> record = document_->Snapshot()->LastRun;
    // Beside a run cut short or failed the document has dropped the estimate and the reference.
    if (record->Outcome != TRunOutcome::Finished)
        ClearShownAccuracy();
    ShowAccuracy();
    keptCurves_->Refresh();
    ShowAllPoints(chart1_);
    if (record->Outcome == TRunOutcome::Faulted || record->Outcome == TRunOutcome::Refused)
        ReportError(std::runtime_error(record->Message), this);
    emit RunFinished();
    if (news.AccuracyEnded)
        emit AccuracyFinished();
}

// Gives the form back after a run.
void TForm1::DropRun()
{
    runRefresh_->stop();
    runProgress_.reset();
    chartWindowProgress_.reset();
    runFrame_.reset();
    stopShortcut_->setEnabled(false);
    EnableRunBlockedActions(true);
    inputGate_->Open();
}

// The live series draw the document's curves; a run finds its points in X order.
void TForm1::DrawCurves(const TFormSnapshot& shown)
{
    series1_->Set(*shown.Raw);
    series2_->Set(*shown.Smoothed);
}

void TForm1::Button2Click()
{
    RunCommand(
        [this] {
            document_->Close();
            DropRun();
            QApplication::quit();
        },
        TViewAfter::AllPoints);
}

// The two messages leave the view as it is; only a smoothing rescales it.
void TForm1::Button3Click()
{
    if (IsRunning())
        return;
    switch (document_->SmoothBlock()) {
    case TSmoothBlock::NotAllowed:
        RunCommand([this] { ShowNotice(kFirstPlotHalfSum, this); }, TViewAfter::AsLeft);
        break;
    case TSmoothBlock::NoPoints:
        RunCommand([this] { ShowNotice(kPlotNewHalfSum, this); }, TViewAfter::AsLeft);
        break;
    case TSmoothBlock::None:
        RunCommand(
            [this] {
                TBusyCursor busy;
                document_->Smooth();
                ShowAccuracy();
            },
            TViewAfter::AllPoints);
        break;
    }
}

void TForm1::Button4Click()
{
    if (IsRunning())
        return;
    RunCommand(
        [this] {
            QGuiApplication::clipboard()->setImage(ChartPicture(chart1_));
            ShowNotice(kChartCopied, chart1_->window());
        },
        TViewAfter::AsLeft);
}

void TForm1::KeepShownCurves()
{
    const std::shared_ptr<const TFormSnapshot> shown = document_->Snapshot();
    if (shown->Running || !shown->LastRun || (shown->Raw->empty() && shown->Smoothed->empty()))
        return;
    RunCommand(
        [this, &shown] {
            TKeptAccuracy raw;
            TKeptAccuracy smoothed;
            if (shown->Study && shown->Study->Record.Accuracy) {
                const TRunAccuracy& accuracy = *shown->Study->Record.Accuracy;
                if (accuracy.StepError) {
                    raw.Error = accuracy.StepError->Raw;
                    smoothed.Error = accuracy.StepError->Smoothed;
                }
                if (accuracy.Reference) {
                    raw.Reference = accuracy.Reference->Points;
                    smoothed.Reference = accuracy.Reference->Smoothed;
                }
            }
            const QStringList notices =
                keptCurves_->KeepShown(*shown->Raw, *shown->Smoothed, shown->LastRun->Inputs, raw, smoothed);
            if (!notices.isEmpty())
                ShowStatusText(runStatus_, notices.join(QLatin1Char(' ')));
        },
        TViewAfter::AsLeft);
}

void TForm1::ShowChosenCurves(const std::vector<TCurve>& curves)
{
    keptCurves_->RemoveAll();
    for (const TCurve& curve : curves)
        keptCurves_->Keep(curve.Inputs, curve.Smoothed, curve.Points);
    // During a run the axes follow the run's points.
    if (IsRunning())
        chart1_->replot(QCustomPlot::rpQueuedReplot);
    else
        ShowAllPoints(chart1_);
}

void TForm1::RemoveKeptCurves()
{
    RunCommand([this] { keptCurves_->RemoveAll(); }, TViewAfter::AsLeft);
}

void TForm1::SaveChartPicture()
{
    if (IsRunning())
        return;
    RunCommand(
        [this] {
            const std::shared_ptr<const TFormSnapshot> shown = document_->Snapshot();
            SaveChartPictureAs(chart1_, saveDialog_, chart1_->window(),
                               ShownCurveSources(*shown->Raw, *shown->Smoothed,
                                                 shown->LastRun ? shown->LastRun->Inputs : TOrbitInputs{},
                                                 *keptCurves_));
        },
        TViewAfter::AsLeft);
}

// Without a last run the live series are empty, and only kept curves are written.
void TForm1::SaveShownData()
{
    if (IsRunning())
        return;
    RunCommand(
        [this] {
            const std::shared_ptr<const TFormSnapshot> shown = document_->Snapshot();
            const std::vector<TCurve> accuracy =
                shown->Study ? ShownAccuracyCurves(*shown->Study, !shown->Smoothed->empty()) : std::vector<TCurve>();
            SaveShownCurvesAs(*shown->Raw, *shown->Smoothed, shown->LastRun ? shown->LastRun->Inputs : TOrbitInputs{},
                              *keptCurves_, saveDialog_, chart1_->window(), accuracy);
        },
        TViewAfter::AsLeft);
}

// Every command ends with the chart showing what the document holds, also
// when it failed part-way, replotted once; a failure then goes to the one
// error report.
void TForm1::RunCommand(const std::function<void()>& command, TViewAfter view)
{
    const auto show = [this, view] {
        DrawCurves(*document_->Snapshot());
        keptCurves_->Refresh();
        if (view == TViewAfter::AllPoints)
            ShowAllPoints(chart1_);
        else
            chart1_->replot();
    };
    try {
        command();
    } catch (const std::exception& error) {
        show();
        ReportError(error, this);
        return;
    }
    show();
}

// The window's close button, Alt+F4 or a window manager's request: a run
// going on stops, and the window closes as it would without one.
void TForm1::closeEvent(QCloseEvent* event)
{
    document_->Drop();
    DropRun();
    QWidget::closeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain && !key->isAutoRepeat()) {
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (!frameFitted_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        FitFrame();
    return handled;
}

// The frame is known only once the window manager has answered: then the
// client area shrinks by the frame's widths, and the outer size and position
// are those of the design.
void TForm1::FitFrame()
{
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    if (frame.size() == client.size())
        return;
    frameFitted_ = true;
    resize(kOuterWidth - (frame.width() - client.width()), kOuterHeight - (frame.height() - client.height()));
    move(kOuterLeft, kOuterTop);
}

// Of the three mode buttons only the checked one is a tab stop; Qt alone
// would make the first one of the group the stop until one takes focus.
void TForm1::KeepCheckedModeTabStop()
{
    for (QRadioButton* button : {radioButton1_, radioButton2_, radioButton3_})
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

TPlotMode TForm1::CheckedMode() const
{
    if (radioButton1_->isChecked())
        return pmAxisMinusHalfSum;
    if (radioButton2_->isChecked())
        return pmAxisMinusRadius;
    return pmHalfSumOfApsides;
}


bool TForm1::IsAccuracyRunning() const { return document_->IsAccuracyRunning(); }

const TAccuracyProgress& TForm1::AccuracyProgress() const { return document_->Progress(); }

// The parts the switches ask for.
TAccuracyWanted TForm1::WantedAccuracy() const
{
    return TAccuracyWanted{stepErrorAction_->isChecked(), referenceAction_->isChecked(),
                           stepErrorAction_->isChecked() && errorCheckAction_->isChecked()};
}

// Nothing of an estimate or a reference stays on the chart.
void TForm1::ClearShownAccuracy()
{
    standOutMarks_->Show({});
    noteBox_->Show({});
    accuracyLayers_->Clear();
    keptCurves_->SetLiveAccuracy({});
}

// Switched on after a run, a part is computed for the run on the chart;
// switched off, it takes away what it drew.
void TForm1::AccuracySwitched()
{
    document_->SetWanted(WantedAccuracy());
    if (!IsRunning())
        ShowAccuracy();
    RunCommand([] {}, TViewAfter::AsLeft);
}

// The band around the curve shown, red or green, and the reference as the
// red curve is: raw before a smoothing, smoothed after it.
void TForm1::ShowAccuracy()
{
    const std::shared_ptr<const TFormSnapshot> shown = document_->Snapshot();
    DrawCurves(*shown);
    stopShortcut_->setEnabled(shown->Running || shown->AccuracyRunning);
    if (!shown->Running) {
        stopButton_->setVisible(shown->AccuracyRunning);
        chartWindow_->StopButton()->setVisible(shown->AccuracyRunning);
    }
    if (!shown->LastRun) {
        ClearShownAccuracy();
        return;
    }
    const std::shared_ptr<const TRunAccuracy> accuracy = shown->Study ? shown->Study->Record.Accuracy : nullptr;
    const bool smoothedShown = !shown->Smoothed->empty();
    TErrorBand band;
    std::vector<TChartPoint> referencePoints;
    std::vector<TChartPoint> extrapolatedPoints;
    if (accuracy && accuracy->StepError) {
        const TStepErrorRecord& estimate = *accuracy->StepError;
        if (!smoothedShown)
            band = ErrorBand(*shown->Raw, estimate.Raw);
        else if (estimate.Smoothed)
            band = ErrorBand(*shown->Smoothed, *estimate.Smoothed);
        if (extrapolatedAction_->isChecked() && !smoothedShown)
            extrapolatedPoints = estimate.Extrapolated;
        else if (extrapolatedAction_->isChecked() && estimate.SmoothedExtrapolated)
            extrapolatedPoints = *estimate.SmoothedExtrapolated;
    }
    if (accuracy && accuracy->Reference) {
        const TReferenceRecord& beside = *accuracy->Reference;
        if (!smoothedShown)
            referencePoints = beside.Points;
        else if (beside.Smoothed)
            referencePoints = *beside.Smoothed;
    }
    const QColor curve = (smoothedShown ? series2_ : series1_)->Graph()->pen().color();
    const bool doubted = shown->Study && SelfCheckDoubts(shown->Study->Accuracy, smoothedShown);
    standOutMarks_->Show(shown->Study ? StandOutPoints(*shown->Study, smoothedShown) : std::vector<TStandOutPoint>());
    accuracyLayers_->Show(band, curve, referencePoints, extrapolatedPoints, doubted);
    const TOrbitInputs& inputs = shown->LastRun->Inputs;
    TLegendCurve bandEntry{accuracyLayers_->Band().Lower, inputs, smoothedShown, true, TLegendKind::ErrorBand};
    bandEntry.Doubted = doubted;
    keptCurves_->SetLiveAccuracy({
        bandEntry,
        TLegendCurve{accuracyLayers_->Reference(), inputs, smoothedShown, true, TLegendKind::Reference},
    });
    ShowRunStatus(*shown);
}

// How the last run ended, then how far its estimate and reference have come.
void TForm1::ShowRunStatus(const TFormSnapshot& shown)
{
    const QString separator = QString::fromStdString(decimalSeparator_);
    const QString line = RunStatusText(*shown.LastRun, shown.Study.get(), shown.Progress, separator);
    // The note and every figure in full in the tooltip where the line is too narrow.
    ShowStatusText(runStatus_, line);
    // The note whole where it is read without hovering: over the chart, or
    // in the strip of the chart's own window.
    const QStringList note = NoteLines(shown.Study.get(), separator);
    noteBox_->Show(note);
    chartWindow_->ShowStatus(line, note);
}
