#include "window/Unit1.h"

#include "jobs/window_study.h"
#include "orbit/integrator.h"
#include "orbit/smoothing.h"
#include "text/number_text.h"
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
#include "window/run_progress.h"
#include "window/run_status.h"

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

bool SmoothingAllowed = false;
std::vector<double> SmoothX;
std::vector<double> SmoothY;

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
      study_(std::make_unique<TWindowStudy>(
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

// Chart1 with its series, its mouse, its kept curves and accuracy layers,
// and the strip below it for a run's progress.
void TForm1::CreateChart()
{
    // Created in tab order, so that the focus chain starts out as it ends up.
    Chart1 = Place(new QCustomPlot(this), "Chart1", 16, 104, 777, 425);
    Chart1->setFocusPolicy(Qt::StrongFocus);
    const TNumberSeparators& separators = chartSeparators_;
    const TChartGraphs graphs = SetUpChart(Chart1, separators);
    Series1 = std::make_unique<TChartSeries>(graphs.Series1);
    Series2 = std::make_unique<TChartSeries>(graphs.Series2);
    ChartExplorer = new TChartExplorer(Chart1, {Series1.get(), Series2.get()}, separators);
    KeptCurves = new TKeptCurves(Chart1, DecimalSeparator());
    AccuracyLayers = new TAccuracyLayers(Chart1);
    // In the strip below the chart with the stop button, where they cover
    // no curve; hidden until a run has lasted RunProgressDelay. The strip's
    // status line is empty during a run.
    RunProgress = Place(new QProgressBar(this), "RunProgress", 16, 531, 689, 16);
    RunProgress->setRange(0, 100);
    RunProgress->setAlignment(Qt::AlignCenter);
    RunProgress->setFocusPolicy(Qt::NoFocus);
    RunProgress->hide();
    // Esc stops a run from the keyboard: the button needs no focus.
    StopButton = Place(new QPushButton(QStringLiteral("Прервать"), this), "StopButton", 713, 530, 80, 18);
    StopButton->setFocusPolicy(Qt::NoFocus);
    StopButton->hide();
}

// The fields, buttons, mode buttons, the drift switch, the labels and the status line.
void TForm1::CreateControls()
{
    Edit1 = Place(new QLineEdit(QStringLiteral("0.005"), this), "Edit1", 16, 24, 89, 21);
    Edit2 = Place(new QLineEdit(QStringLiteral("2"), this), "Edit2", 168, 24, 73, 21);
    Edit3 = Place(new QLineEdit(QStringLiteral("1.57"), this), "Edit3", 352, 24, 81, 21);
    Button1 = Place(new QPushButton(QStringLiteral("РАССЧИТАТЬ!"), this), "Button1", 528, 16, 129, 33);
    Button1->setFont(BoldFont(font(), 13));
    Button2 = Place(new QPushButton(QStringLiteral("ВЫЙТИ"), this), "Button2", 680, 16, 113, 33);
    Button2->setFont(BoldFont(font(), 13));
    RadioButton1 = Place(new QRadioButton(QStringLiteral("Полуось минус полусумма"), this),
                         "RadioButton1", 16, 48, 185, 17);
    RadioButton1->setFont(BoldFont(font(), 11));
    RadioButton2 = Place(new QRadioButton(QStringLiteral("Полуось минус апсиды"), this),
                         "RadioButton2", 16, 64, 169, 17);
    RadioButton2->setFont(BoldFont(font(), 11));
    CheckBox1 = Place(new QCheckBox(QStringLiteral("Снос включён"), this), "CheckBox1", 208, 80, 113, 17);
    CheckBox1->setFont(BoldFont(font(), 11));
    CheckBox1->setChecked(true);
    Edit4 = Place(new QLineEdit(QStringLiteral("0.0"), this), "Edit4", 352, 72, 81, 21);
    // Siblings with auto-exclusive checking: the three radio buttons are one group.
    RadioButton3 = Place(new QRadioButton(QStringLiteral("Полусумма апсид"), this),
                         "RadioButton3", 16, 80, 137, 17);
    RadioButton3->setFont(BoldFont(font(), 11));
    RadioButton3->setChecked(true);
    Button3 = Place(new QPushButton(QStringLiteral("Эволюция полуоси"), this), "Button3", 528, 56, 129, 33);
    Button3->setFont(BoldFont(font(), 11));
    Button4 = Place(new QPushButton(QStringLiteral("Сохр. в буфер"), this), "Button4", 680, 56, 113, 33);
    Button4->setFont(BoldFont(font(), 11));

    Label1 = MakeLabel(this, "Label1", 16, 8, 97, 13, QStringLiteral("Эксцентриситет"));
    Label2 = MakeLabel(this, "Label2", 160, 8, 124, 13, QStringLiteral("Шаг интегрирования"));
    Label3 = MakeLabel(this, "Label3", 248, 32, 22, 13, QStringLiteral("сек"));
    Label4 = MakeLabel(this, "Label4", 344, 8, 95, 13, QStringLiteral("Стартовый угол"));
    Label5 = MakeLabel(this, "Label5", 440, 32, 22, 13, QStringLiteral("рад"));
    Label6 = MakeLabel(this, "Label6", 328, 56, 175, 13, QStringLiteral("Стартовая добавка скорости"));
    Label7 = MakeLabel(this, "Label7", 440, 80, 23, 13, QStringLiteral("м/с"));
    // In the strip below the chart; empty until the first run ends.
    RunStatus = Place(new QLabel(this), "RunStatus", 16, 531, 777, 15);
    RunStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The bar and its button lie over the status line, which is empty during a run.
    RunProgress->raise();
    StopButton->raise();
}

void TForm1::ConnectControls()
{
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(StopButton, &QPushButton::clicked, this, &TForm1::StopRun);
    // Enter presses a focused push button, as Space does.
    for (QPushButton* button : {Button1, Button2, Button3, Button4})
        button->installEventFilter(this);
    connect(RadioButton1, &QRadioButton::toggled, this, &TForm1::KeepCheckedModeTabStop);
    connect(RadioButton2, &QRadioButton::toggled, this, &TForm1::KeepCheckedModeTabStop);
    connect(RadioButton3, &QRadioButton::toggled, this, &TForm1::KeepCheckedModeTabStop);
    KeepCheckedModeTabStop();
}

// Created in tab order already; the chain is set all the same, in one place.
void TForm1::SetTabOrder()
{
    QWidget* const tabOrder[] = {Chart1,       Edit1,        Edit2,     Edit3,        Button1,
                                 Button2,      RadioButton1, RadioButton2, CheckBox1, Edit4,
                                 RadioButton3, Button3,      Button4};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

// What the keyboard does beyond the controls: the input gate, Esc, the
// run's refresh timer and the commands with their shortcuts.
void TForm1::CreateKeys()
{
    // Installed after the Enter filter, so that it sees the keys first.
    inputGate_ = new TInputGate(this,
                                {Edit1, Edit2, Edit3, Edit4, RadioButton1, RadioButton2, RadioButton3, CheckBox1,
                                 Button1, Button3, Button4},
                                {Chart1, Button2}, Chart1);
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
    ChartWindow->GiveBack();
    // The study's workers post to this form: none may outlive it.
    study_.reset();
    delete AccuracyLayers;
}

// The commands of the chart's menu, below its own two, in this order.
void TForm1::CreateActions()
{
    KeepAction = AddAction(QStringLiteral("Оставить для сравнения"), QKeySequence(Qt::CTRL | Qt::Key_D),
                           &TForm1::KeepShownCurves);
    RemoveKeptAction = AddAction(QStringLiteral("Убрать сравнения"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                                 &TForm1::RemoveKeptCurves);
    SavePictureAction = AddAction(QStringLiteral("Сохранить рисунок…"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                  &TForm1::SaveChartPicture);
    SaveDataAction = AddAction(QStringLiteral("Сохранить данные…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                               &TForm1::SaveShownData);
    CopyAction = AddAction(QStringLiteral("Сохр. в буфер"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                           &TForm1::Button4Click);
    SeriesAction = AddAction(QStringLiteral("Серия расчётов…"), QKeySequence(Qt::CTRL | Qt::Key_R),
                             &TForm1::OpenSeriesWindow);
    // F7 and F8: a field of a real X server's window takes Ctrl+E for itself.
    StepErrorAction = AddAction(QStringLiteral("Погрешность шага"), QKeySequence(Qt::Key_F7),
                                &TForm1::AccuracySwitched);
    SelfCheckAction = AddAction(QStringLiteral("Проверка оценки"), QKeySequence(Qt::SHIFT | Qt::Key_F7),
                                &TForm1::AccuracySwitched);
    ReferenceAction = AddAction(QStringLiteral("Эталон (физика)"), QKeySequence(Qt::Key_F8),
                                &TForm1::AccuracySwitched);
    ExtrapolatedAction = AddAction(QStringLiteral("Уточнённая кривая"), QKeySequence(Qt::SHIFT | Qt::Key_F8),
                                   &TForm1::AccuracySwitched);
    for (QAction* action : {StepErrorAction, SelfCheckAction, ReferenceAction, ExtrapolatedAction})
        action->setCheckable(true);
    // The check and the extrapolated curve are the estimate's: each brings F7 with it and goes with it.
    for (QAction* part : {SelfCheckAction, ExtrapolatedAction}) {
        connect(part, &QAction::toggled, StepErrorAction, [this](bool on) {
            if (on)
                StepErrorAction->setChecked(true);
        });
        connect(StepErrorAction, &QAction::toggled, part, [part](bool on) {
            if (!on)
                part->setChecked(false);
        });
    }
    ChartWindowAction = AddAction(QStringLiteral("График в отдельном окне"), QKeySequence(Qt::Key_F9),
                                  &TForm1::ToggleChartWindow);
    HelpAction = AddAction(QStringLiteral("Справка"), QKeySequence(Qt::Key_F1), &TForm1::ShowHelp);
    ChartExplorer->AddMenuActions({KeepAction, RemoveKeptAction, SavePictureAction, SaveDataAction, CopyAction,
                                   SeriesAction, StepErrorAction, SelfCheckAction, ReferenceAction, ExtrapolatedAction,
                                   ChartWindowAction,
                                   HelpAction});
    // The two buttons' own keys, outside the menu.
    CalculateAction = AddAction(QStringLiteral("РАССЧИТАТЬ!"), QKeySequence(Qt::Key_F5), &TForm1::Button1Click);
    CalculateAction->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_Return),
                                   QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    EvolutionAction = AddAction(QStringLiteral("Эволюция полуоси"), QKeySequence(Qt::CTRL | Qt::Key_G),
                                &TForm1::Button3Click);
    // Every key of the form works in the chart's own window too.
    ChartWindow = new TChartWindow(Chart1, this, Chart1->geometry(), actions());
    // The scale of the chart's window is where the next picture's text starts.
    connect(ChartWindow, &TChartWindow::ScaleChanged, this, [this](double scale) { SaveDialog.Picture.FontScale = scale; });
    // Esc stops a run from there as well, while it stops one here.
    auto* stopThere = new QShortcut(QKeySequence(Qt::Key_Escape), ChartWindow);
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
    for (QAction* action : {KeepAction, SavePictureAction, SaveDataAction, CopyAction})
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
            SmoothingAllowed = false;
            study_->Drop();
            ClearShownAccuracy();
            Series1->Clear();
            Series2->Clear();
            LastRun.reset();
            ShowStatusText(RunStatus, QString());
            try {
                StartRun();
            } catch (const std::exception& error) {
                ShowStatusText(RunStatus, FailedCalculateStatusText(QString::fromUtf8(error.what())));
                throw;
            }
        },
        TViewAfter::AllPoints);
}

void TForm1::OpenSeriesWindow() { emit SeriesRequested(); }

void TForm1::ToggleChartWindow()
{
    if (ChartWindow->HoldsChart()) {
        ChartWindow->GiveBack();
        return;
    }
    // Half as large again as in the form, at first.
    ChartWindow->Open(Chart1->size() * 3 / 2);
}

void TForm1::ShowHelp() { ShowNotice(HelpText(), this); }

TOrbitInputs TForm1::FieldInputs(std::optional<TSweepInput> notRead,
                                 const std::function<void(const TOrbitInputs&)>& afterAngle) const
{
    TOrbitInputs inputs;
    inputs.DriftOn = CheckBox1->isChecked();
    inputs.Mode = CheckedMode();
    const std::pair<TSweepInput, const QLineEdit*> fields[] = {
        {TSweepInput::Eccentricity, Edit1},
        {TSweepInput::Step, Edit2},
        {TSweepInput::Angle, Edit3},
        {TSweepInput::VelocityIncrement, Edit4},
    };
    for (const auto& [input, edit] : fields) {
        if (input == TSweepInput::VelocityIncrement && afterAngle)
            afterAngle(inputs);
        if (input != notRead)
            SetSweepInput(inputs, input, FieldValue(edit));
    }
    return inputs;
}

// The start values are formed between the conversions, so that a fault of
// p or r0 comes before Edit4 is read and one of V0 after it; the run starts
// from them as they are.
void TForm1::StartRun()
{
    const TRunConstants constants = MakeRunConstants(CheckBox1->isChecked());
    TStartGeometry geometry{};
    const TOrbitInputs inputs = FieldInputs(std::nullopt, [&geometry, &constants](const TOrbitInputs& read) {
        geometry = StartGeometry(read.Eccentricity, constants);
    });
    const double startSpeed =
        StartSpeed(inputs.Eccentricity, geometry.SemiLatusRectum, inputs.VelocityIncrement, constants);
    KeptCurves->SetLive({Series1->Graph(), Series2->Graph()}, inputs);

    // The run's end, a failure to start it included, is handled from the
    // event loop, so the rest of this is in place by then.
    study_->StartRun(inputs, constants, InitialStateOf(geometry, startSpeed), WantedAccuracy());
    runClock_.start();
    inputGate_->Close(InputLooksDelay);
    stopShortcut_->setEnabled(true);
    EnableRunBlockedActions(false);
    runPoints_.clear();
    runProgress_ = std::make_unique<TRunProgressDisplay>(RunProgress, StopButton, RunProgressDelay,
                                                         QString::fromStdString(decimalSeparator_));
    runFrame_ = std::make_unique<TRunFrame>();
    runRefresh_->start(RunProgressDelay);
    emit RunStarted();
}

bool TForm1::IsRunning() const { return study_->IsRunning(); }

void TForm1::StopRun()
{
    if (!IsRunning()) {
        StopAccuracy();
        return;
    }
    // The run stops at its next progress report, some milliseconds away.
    TStudyNews news = study_->StopRun();
    if (news.Run)
        FinishRun(std::move(*news.Run));
}

// The run or a part has ended: what the study hands out is shown.
void TForm1::StudyNews()
{
    const auto referenceShown = [this] {
        return ShownStudy && ShownStudy->Record.Accuracy && ShownStudy->Record.Accuracy->Reference;
    };
    const bool referenceBefore = referenceShown();
    TStudyNews news = study_->TakeNews();
    if (news.Run) {
        FinishRun(std::move(*news.Run));
        return;
    }
    // During the run its own end shows them.
    if (!news.AccuracyChanged || IsRunning() || !LastRun)
        return;
    ShowAccuracy();
    // A new curve scales the view to it; a band stays within its curve's reach.
    RunCommand([] {}, referenceShown() != referenceBefore ? TViewAfter::AllPoints : TViewAfter::AsLeft);
    if (!study_->IsAccuracyRunning())
        emit AccuracyFinished();
}

// A few times a second once a run has lasted RunProgressDelay: the points
// found so far in the whole run's frame, unless the user has moved the
// view, and the progress.
void TForm1::ShowRunProgress()
{
    if (!IsRunning())
        return;
    if (runRefresh_->interval() != RunRefreshInterval)
        runRefresh_->setInterval(RunRefreshInterval);
    const std::vector<TChartPoint> fresh = study_->TakeNewPoints();
    if (!fresh.empty()) {
        runPoints_.insert(runPoints_.end(), fresh.begin(), fresh.end());
        FillSeries1(runPoints_);
        KeptCurves->Refresh();
        runFrame_->Follow(Chart1);
        Chart1->replot(QCustomPlot::rpQueuedReplot);
    }
    runProgress_->Report(study_->Share(), runClock_.elapsed());
}

// The run's end, whichever way: its points and its status shown, the form
// given back, and a fault reported as a failed command is.
void TForm1::FinishRun(TRunRecord record)
{
    DropRun();
    FillSeries1(record.Points);
    SmoothingAllowed = record.SmoothingAllowed;
    const bool failed = record.Outcome == TRunOutcome::Faulted || record.Outcome == TRunOutcome::Refused;
    // Beside a run cut short or failed the study has dropped the estimate and the reference.
    if (record.Outcome != TRunOutcome::Finished)
        ClearShownAccuracy();
    LastRun = std::move(record);
    const TAccuracyProgress& progress = study_->Progress();
    const bool asked = progress.StepError != TAccuracyState::Off || progress.Reference != TAccuracyState::Off;
    const bool accuracyShown = asked && !study_->IsAccuracyRunning();
    ShowAccuracy();
    KeptCurves->Refresh();
    ShowAllPoints(Chart1);
    if (failed)
        ReportError(std::runtime_error(LastRun->Message), this);
    emit RunFinished();
    if (accuracyShown)
        emit AccuracyFinished();
}

// Gives the form back after a run.
void TForm1::DropRun()
{
    runRefresh_->stop();
    runProgress_.reset();
    runFrame_.reset();
    runPoints_.clear();
    stopShortcut_->setEnabled(false);
    EnableRunBlockedActions(true);
    inputGate_->Open();
}

// The run's points become Series1's in one hand-over; the series was
// emptied when the run started, and a run finds its points in X order.
void TForm1::FillSeries1(const std::vector<TChartPoint>& points) { Series1->Set(points); }

void TForm1::Button2Click()
{
    RunCommand(
        [this] {
            study_->Drop();
            DropRun();
            Series1->Clear();
            Series2->Clear();
            QApplication::quit();
        },
        TViewAfter::AllPoints);
}

// The two messages leave the view as it is; only a smoothing rescales it.
void TForm1::Button3Click()
{
    if (IsRunning())
        return;
    if (!SmoothingAllowed) {
        RunCommand([this] { ShowNotice(kFirstPlotHalfSum, this); }, TViewAfter::AsLeft);
    } else if (Series1->Count() == 0) {
        RunCommand([this] { ShowNotice(kPlotNewHalfSum, this); }, TViewAfter::AsLeft);
    } else {
        RunCommand(
            [this] {
                TBusyCursor busy;
                SmoothApsisSeries(*Series1, *Series2, SmoothX, SmoothY);
                ShowAccuracy();
            },
            TViewAfter::AllPoints);
    }
}

void TForm1::Button4Click()
{
    if (IsRunning())
        return;
    RunCommand(
        [this] {
            QGuiApplication::clipboard()->setImage(ChartPicture(Chart1));
            ShowNotice(kChartCopied, Chart1->window());
        },
        TViewAfter::AsLeft);
}

void TForm1::KeepShownCurves()
{
    if (IsRunning() || !LastRun || (Series1->Count() == 0 && Series2->Count() == 0))
        return;
    RunCommand(
        [this] {
            TKeptAccuracy raw;
            TKeptAccuracy smoothed;
            if (ShownStudy && ShownStudy->Record.Accuracy) {
                const TRunAccuracy& shown = *ShownStudy->Record.Accuracy;
                if (shown.StepError) {
                    raw.Error = shown.StepError->Raw;
                    smoothed.Error = shown.StepError->Smoothed;
                }
                if (shown.Reference) {
                    raw.Reference = shown.Reference->Points;
                    smoothed.Reference = shown.Reference->Smoothed;
                }
            }
            const QStringList notices =
                KeptCurves->KeepShown(Series1->Points(), Series2->Points(), LastRun->Inputs, raw, smoothed);
            if (!notices.isEmpty())
                ShowStatusText(RunStatus, notices.join(QLatin1Char(' ')));
        },
        TViewAfter::AsLeft);
}

void TForm1::ShowChosenCurves(const std::vector<TCurve>& curves)
{
    KeptCurves->RemoveAll();
    for (const TCurve& curve : curves)
        KeptCurves->Keep(curve.Inputs, curve.Smoothed, curve.Points);
    // During a run the axes follow the run's points.
    if (IsRunning())
        Chart1->replot(QCustomPlot::rpQueuedReplot);
    else
        ShowAllPoints(Chart1);
}

void TForm1::RemoveKeptCurves()
{
    RunCommand([this] { KeptCurves->RemoveAll(); }, TViewAfter::AsLeft);
}

void TForm1::SaveChartPicture()
{
    if (IsRunning())
        return;
    RunCommand(
        [this] {
            SaveChartPictureAs(Chart1, SaveDialog, Chart1->window(),
                               ShownCurveSources(Series1->Points(), Series2->Points(),
                                                 LastRun ? LastRun->Inputs : TOrbitInputs{}, *KeptCurves));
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
            const std::vector<TCurve> accuracy =
                ShownStudy ? ShownAccuracyCurves(*ShownStudy, Series2->Count() > 0) : std::vector<TCurve>();
            SaveShownCurvesAs(Series1->Points(), Series2->Points(), LastRun ? LastRun->Inputs : TOrbitInputs{},
                              *KeptCurves, SaveDialog, Chart1->window(), accuracy);
        },
        TViewAfter::AsLeft);
}

// Every command ends with the chart showing what the series hold, also when
// it failed part-way, replotted once; a failure then goes to the one error
// report.
void TForm1::RunCommand(const std::function<void()>& command, TViewAfter view)
{
    const auto show = [this, view] {
        KeptCurves->Refresh();
        if (view == TViewAfter::AllPoints)
            ShowAllPoints(Chart1);
        else
            Chart1->replot();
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
    study_->Drop();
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
    for (QRadioButton* button : {RadioButton1, RadioButton2, RadioButton3})
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

double TForm1::FieldValue(const QLineEdit* edit) const
{
    return TextToDouble(edit->text().toStdString(), decimalSeparator_);
}

TPlotMode TForm1::CheckedMode() const
{
    if (RadioButton1->isChecked())
        return pmAxisMinusHalfSum;
    if (RadioButton2->isChecked())
        return pmAxisMinusRadius;
    return pmHalfSumOfApsides;
}

bool TForm1::IsAccuracyRunning() const { return study_->IsAccuracyRunning(); }

const TAccuracyProgress& TForm1::AccuracyProgress() const { return study_->Progress(); }

// The parts the switches ask for.
TAccuracyWanted TForm1::WantedAccuracy() const
{
    return TAccuracyWanted{StepErrorAction->isChecked(), ReferenceAction->isChecked(),
                           StepErrorAction->isChecked() && SelfCheckAction->isChecked()};
}

// Esc or "Прервать" after the run's end: the parts still running stop,
// those ended stay.
void TForm1::StopAccuracy()
{
    if (!study_->IsAccuracyRunning())
        return;
    study_->StopAccuracy();
    if (LastRun) {
        ShowAccuracy();
        RunCommand([] {}, TViewAfter::AsLeft);
        emit AccuracyFinished();
    }
}

// Nothing of an estimate or a reference stays on the chart.
void TForm1::ClearShownAccuracy()
{
    ShownStudy.reset();
    AccuracyLayers->Clear();
    KeptCurves->SetLiveAccuracy({});
}

// Switched on after a run, a part is computed for the run on the chart;
// switched off, it takes away what it drew.
void TForm1::AccuracySwitched()
{
    study_->SetWanted(WantedAccuracy());
    if (!IsRunning())
        ShowAccuracy();
    RunCommand([] {}, TViewAfter::AsLeft);
}

// The band around the curve shown, red or green, and the reference as the
// red curve is: raw before a smoothing, smoothed after it.
void TForm1::ShowAccuracy()
{
    ShownStudy.reset();
    const bool pending = study_->IsAccuracyRunning();
    stopShortcut_->setEnabled(IsRunning() || pending);
    if (!IsRunning())
        StopButton->setVisible(pending);
    if (!LastRun) {
        AccuracyLayers->Clear();
        KeptCurves->SetLiveAccuracy({});
        return;
    }
    ShownStudy = study_->Study();
    const std::shared_ptr<const TRunAccuracy> accuracy = ShownStudy ? ShownStudy->Record.Accuracy : nullptr;
    const bool smoothedShown = Series2->Count() > 0;
    TErrorBand band;
    std::vector<TChartPoint> referencePoints;
    std::vector<TChartPoint> extrapolatedPoints;
    if (accuracy && accuracy->StepError) {
        const TStepErrorRecord& estimate = *accuracy->StepError;
        if (!smoothedShown)
            band = ErrorBand(Series1->Points(), estimate.Raw);
        else if (estimate.Smoothed)
            band = ErrorBand(Series2->Points(), *estimate.Smoothed);
        if (ExtrapolatedAction->isChecked() && !smoothedShown)
            extrapolatedPoints = estimate.Extrapolated;
        else if (ExtrapolatedAction->isChecked() && estimate.SmoothedExtrapolated)
            extrapolatedPoints = *estimate.SmoothedExtrapolated;
    }
    if (accuracy && accuracy->Reference) {
        const TReferenceRecord& beside = *accuracy->Reference;
        if (!smoothedShown)
            referencePoints = beside.Points;
        else if (beside.Smoothed)
            referencePoints = *beside.Smoothed;
    }
    const QColor curve = (smoothedShown ? Series2 : Series1)->Graph()->pen().color();
    AccuracyLayers->Show(band, curve, referencePoints, extrapolatedPoints);
    const TOrbitInputs& inputs = LastRun->Inputs;
    KeptCurves->SetLiveAccuracy({
        TLegendCurve{AccuracyLayers->Band().Lower, inputs, smoothedShown, true, TLegendKind::ErrorBand},
        TLegendCurve{AccuracyLayers->Reference(), inputs, smoothedShown, true, TLegendKind::Reference},
    });
    ShowRunStatus();
}

// How the last run ended, then how far its estimate and reference have come.
void TForm1::ShowRunStatus()
{
    if (!LastRun)
        return;
    // The note and every figure in full in the tooltip where the line is too narrow.
    ShowStatusText(RunStatus, RunStatusText(*LastRun, ShownStudy ? &*ShownStudy : nullptr, study_->Progress(),
                                            QString::fromStdString(decimalSeparator_)));
}
