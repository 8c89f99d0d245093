/*
 * Holds the state behind the form: a run is started from the typed fields, its points gather in
 * raw_ while it goes on, and RunEnded puts the finished record's points in their place. The
 * curves, the last record and the study shown are shared pointers to const data that are replaced,
 * not edited, so Snapshot copies pointers instead of points. A change to raw_ or smoothed_ has to
 * be followed by PublishCurves, and lastRun_ has to be set before ShowStudy, or the snapshots lag
 * behind.
 */
#include "jobs/form_document.h"

#include "orbit/integrator.h"
#include "orbit/smoothing.h"
#include "text/number_text.h"

#include <utility>

bool SmoothingAllowed = false;
std::vector<double> SmoothX;
std::vector<double> SmoothY;

TOrbitInputs FormInputs(const TFormFields& fields, const std::string& decimalSeparator,
                        std::optional<TSweepInput> notRead,
                        const std::function<void(const TOrbitInputs&)>& afterAngle)
{
    TOrbitInputs inputs;
    inputs.DriftOn = fields.DriftOn;
    inputs.Mode = fields.Mode;
    const std::pair<TSweepInput, const std::string*> texts[] = {
        {TSweepInput::Eccentricity, &fields.Eccentricity},
        {TSweepInput::Step, &fields.Step},
        {TSweepInput::Angle, &fields.Angle},
        {TSweepInput::VelocityIncrement, &fields.VelocityIncrement},
    };
    for (const auto& [input, text] : texts) {
        // The callback comes before the last text is converted, so it sees the first three inputs
        // handled and the fourth not yet; it runs even when notRead names that fourth field.
        if (input == TSweepInput::VelocityIncrement && afterAngle)
            afterAngle(inputs);
        if (input != notRead)
            SetSweepInput(inputs, input, TextToDouble(*text, decimalSeparator));
    }
    return inputs;
}

namespace {

void Fill(TMemorySeries& series, const std::vector<TChartPoint>& points)
{
    series.Clear();
    for (const TChartPoint& point : points)
        series.Append(point.X, point.Y);
}

} // namespace

TFormDocument::TFormDocument(std::function<void()> news, TThreadStart start)
    : study_(std::move(news), std::move(start))
{
    // Gives a snapshot empty curves rather than null pointers before the first run.
    PublishCurves();
}

void TFormDocument::Calculate(const TFormFields& fields, const std::string& decimalSeparator,
                              const TAccuracyWanted& wanted)
{
    // Comes before the conversions, so that a field that throws leaves no old curve beside the new
    // entries.
    Forget();
    const TRunConstants constants = MakeRunConstants(fields.DriftOn);
    TStartGeometry geometry{};
    const TOrbitInputs inputs =
        FormInputs(fields, decimalSeparator, std::nullopt, [&geometry, &constants](const TOrbitInputs& read) {
            geometry = StartGeometry(read.Eccentricity, constants);
        });
    const double startSpeed =
        StartSpeed(inputs.Eccentricity, geometry.SemiLatusRectum, inputs.VelocityIncrement, constants);
    // Reached only when the conversions and the start values have succeeded; after a throw the
    // inputs of the earlier run remain here.
    runInputs_ = inputs;
    // The run's end, a failure to start it included, comes as news.
    study_.StartRun(inputs, constants, InitialStateOf(geometry, startSpeed), wanted);
}

// Nothing of the last run stays, and the smoothing waits for a new one.
void TFormDocument::Forget()
{
    SmoothingAllowed = false;
    study_.Drop();
    raw_.Clear();
    smoothed_.Clear();
    lastRun_.reset();
    shownStudy_.reset();
    PublishCurves();
}

bool TFormDocument::TakeNewPoints()
{
    const std::vector<TChartPoint> fresh = study_.TakeNewPoints();
    if (fresh.empty())
        return false;
    for (const TChartPoint& point : fresh)
        raw_.Append(point.X, point.Y);
    PublishCurves();
    return true;
}

TFormNews TFormDocument::TakeNews()
{
    // Read before ShowStudy replaces shownStudy_, or there would be no earlier state to compare
    // with.
    const bool referenceBefore = ReferenceShown();
    TStudyNews news = study_.TakeNews();
    if (news.Run)
        return RunEnded(std::move(*news.Run));
    // During the run its own end shows them.
    if (!news.AccuracyChanged || IsRunning() || !lastRun_)
        return {};
    ShowStudy();
    TFormNews shown;
    shown.AccuracyShown = true;
    shown.ReferenceChanged = ReferenceShown() != referenceBefore;
    shown.AccuracyEnded = !IsAccuracyRunning();
    return shown;
}

TFormNews TFormDocument::Stop()
{
    if (IsRunning()) {
        // The run stops at its next progress report, some milliseconds away.
        TStudyNews news = study_.StopRun();
        return news.Run ? RunEnded(std::move(*news.Run)) : TFormNews{};
    }
    if (!IsAccuracyRunning())
        return {};
    study_.StopAccuracy();
    if (!lastRun_)
        return {};
    ShowStudy();
    TFormNews shown;
    shown.AccuracyShown = true;
    shown.AccuracyEnded = true;
    return shown;
}

// The run's points replace those shown so far; beside a run cut short or
// failed the study has dropped the estimate and the reference.
TFormNews TFormDocument::RunEnded(TRunRecord record)
{
    SmoothingAllowed = record.SmoothingAllowed;
    Fill(raw_, record.Points);
    PublishCurves();
    // Moved only now, after the points and the smoothing flag have been read from it.
    lastRun_ = std::make_shared<const TRunRecord>(std::move(record));
    ShowStudy();
    const TAccuracyProgress& progress = Progress();
    // With both parts Off nothing is running either, so without this test a run with no parts
    // asked for would report that its parts have ended.
    const bool asked = progress.StepError != TAccuracyState::Off || progress.Reference != TAccuracyState::Off;
    TFormNews ended;
    ended.RunEnded = true;
    ended.AccuracyShown = true;
    ended.AccuracyEnded = asked && !IsAccuracyRunning();
    return ended;
}

void TFormDocument::SetWanted(const TAccuracyWanted& wanted)
{
    study_.SetWanted(wanted);
    // During a run nothing is shown yet: RunEnded shows the study when the run ends.
    if (!IsRunning())
        ShowStudy();
}

TSmoothBlock TFormDocument::SmoothBlock() const
{
    // Tested first, so right after Forget, when both reasons hold, the answer is NotAllowed.
    if (!SmoothingAllowed)
        return TSmoothBlock::NotAllowed;
    if (raw_.Count() == 0)
        return TSmoothBlock::NoPoints;
    return TSmoothBlock::None;
}

void TFormDocument::Smooth()
{
    try {
        SmoothApsisSeries(raw_, smoothed_, SmoothX, SmoothY);
    } catch (...) {
        // The smoothing may have changed smoothed_ before it failed; publishing keeps the
        // snapshots in step with it, and the caller still gets the exception.
        PublishCurves();
        throw;
    }
    PublishCurves();
}

void TFormDocument::SetCurves(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed)
{
    Fill(raw_, raw);
    Fill(smoothed_, smoothed);
    PublishCurves();
}

void TFormDocument::Drop() { study_.Drop(); }

// lastRun_ and shownStudy_ are left alone, so a later snapshot still carries the record beside
// empty curves.
void TFormDocument::Close()
{
    study_.Drop();
    raw_.Clear();
    smoothed_.Clear();
    PublishCurves();
}

// Copied once each time the study changes, never at a showing.
void TFormDocument::ShowStudy()
{
    const std::optional<TStudyRecord>& study = study_.Study();
    // Null until a run has ended, even if the study already has a record.
    shownStudy_ = lastRun_ && study ? std::make_shared<const TStudyRecord>(*study) : nullptr;
}

bool TFormDocument::ReferenceShown() const
{
    return shownStudy_ && shownStudy_->Record.Accuracy && shownStudy_->Record.Accuracy->Reference;
}

void TFormDocument::PublishCurves()
{
    // New vectors each time, so a snapshot handed out earlier keeps the points it was given. Both
    // curves are copied whole, which is why callers append a batch first and publish once.
    rawShown_ = std::make_shared<const std::vector<TChartPoint>>(raw_.Points());
    smoothedShown_ = std::make_shared<const std::vector<TChartPoint>>(smoothed_.Points());
}

std::shared_ptr<const TFormSnapshot> TFormDocument::Snapshot() const
{
    auto snapshot = std::make_shared<TFormSnapshot>();
    snapshot->Raw = rawShown_;
    snapshot->Smoothed = smoothedShown_;
    snapshot->LastRun = lastRun_;
    snapshot->Study = shownStudy_;
    snapshot->Progress = Progress();
    snapshot->Running = IsRunning();
    snapshot->AccuracyRunning = IsAccuracyRunning();
    return snapshot;
}
