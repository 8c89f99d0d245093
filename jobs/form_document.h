#pragma once

// What the main window shows, owned apart from it: the study (a run with
// its estimate and reference on workers), the last run's record, the study
// shown beside it and the two live curves, raw and smoothed. The window
// forwards its commands here and draws the snapshots it is handed; nothing
// it holds is a record. All calls come from one thread (the window's).

#include "jobs/sweep.h"
#include "jobs/window_study.h"
#include "orbit/point_series.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Whether "Эволюция полуоси" may smooth: set by a run in pmHalfSumOfApsides,
// cleared at every Calculate, left alone by the smoothing.
extern bool SmoothingAllowed;

// The work arrays of the last smoothing, n - 2 long each.
extern std::vector<double> SmoothX;
extern std::vector<double> SmoothY;

// The form's entries as typed: the four fields, the drift switch and the mode.
struct TFormFields {
    std::string Eccentricity;
    std::string Step;
    std::string Angle;
    std::string VelocityIncrement;
    bool DriftOn = true;
    TPlotMode Mode = pmHalfSumOfApsides;
};

// The fields as a run's inputs, converted in the form's order: e, dt, φ0,
// then ΔV, each with `decimalSeparator`; the field of `notRead` is skipped
// and its input left 0. `afterAngle`, when given, runs between φ0 and ΔV
// with the inputs read so far. A bad field throws the conversion error.
TOrbitInputs FormInputs(const TFormFields& fields, const std::string& decimalSeparator,
                        std::optional<TSweepInput> notRead = std::nullopt,
                        const std::function<void(const TOrbitInputs&)>& afterAngle = {});

// What the window draws, as it stood when handed out; never changes.
struct TFormSnapshot {
    std::shared_ptr<const std::vector<TChartPoint>> Raw;      // Series1: the run's points
    std::shared_ptr<const std::vector<TChartPoint>> Smoothed; // Series2: the smoothed semi-axis
    // The last run's record, from its end until the next Calculate.
    std::shared_ptr<const TRunRecord> LastRun;
    // The last run with the estimate and the reference handed out beside
    // it, once they have ended; what the chart, the files and kept curves
    // take them from.
    std::shared_ptr<const TStudyRecord> Study;
    TAccuracyProgress Progress;
    bool Running = false;         // a run goes on
    bool AccuracyRunning = false; // a part still runs
};

// What a command or the study's news changed, for the window to show.
struct TFormNews {
    bool RunEnded = false;       // the run's record was handed out: LastRun is it
    bool AccuracyShown = false;  // the study shown changed after the run's end
    bool ReferenceChanged = false; // the reference came or went: the view follows it
    bool AccuracyEnded = false;  // every part asked for has ended and is shown
};

// Why "Эволюция полуоси" cannot smooth now, if it cannot.
enum class TSmoothBlock { None, NotAllowed, NoPoints };

class TFormDocument {
public:
    // `news` is called on a worker when the run or a part has ended: it may
    // only hand the news on (post an event), never call this object.
    explicit TFormDocument(std::function<void()> news, TThreadStart start = StartThread);
    TFormDocument(const TFormDocument&) = delete;
    TFormDocument& operator=(const TFormDocument&) = delete;

    // Calculate: forgets the last run and its curves, forbids the smoothing,
    // reads `fields` and starts their run with the parts `wanted`. The start
    // values are formed between the conversions, so that a fault of p or r0
    // comes before ΔV is read and one of V0 after it. A bad field throws,
    // and then nothing runs and nothing of the last run stays.
    void Calculate(const TFormFields& fields, const std::string& decimalSeparator, const TAccuracyWanted& wanted);

    // The inputs of the run going on or last started.
    const TOrbitInputs& RunInputs() const { return runInputs_; }

    // Appends the points the run has found since the last call; whether there were any.
    bool TakeNewPoints();

    // The share of the end time the run has reached, between 0 and 1.
    double Share() const { return study_.Share(); }

    // What has ended since the last call.
    TFormNews TakeNews();

    // Esc or "Прервать": stops the run and takes its end; after the run's
    // end, stops the parts still running, and those ended stay.
    TFormNews Stop();

    // The parts the switches now ask for: one switched off takes away what
    // it drew, one switched on is computed for the run on the chart.
    void SetWanted(const TAccuracyWanted& wanted);

    // Why the smoothing cannot run now, or None.
    TSmoothBlock SmoothBlock() const;
    // Smooths the raw points into the smoothed curve; what a failure leaves
    // half-done stays as the smoothing left it.
    void Smooth();

    // Puts `raw` and `smoothed` in place of the live curves, as though a
    // run and a smoothing had left them; the last run's record stays.
    void SetCurves(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed);

    // Stops everything; the last run and its curves stay.
    void Drop();
    // Stops everything and empties the curves, as the window closes.
    void Close();

    bool IsRunning() const { return study_.IsRunning(); }
    bool IsAccuracyRunning() const { return study_.IsAccuracyRunning(); }
    const TAccuracyProgress& Progress() const { return study_.Progress(); }

    // What the window draws now.
    std::shared_ptr<const TFormSnapshot> Snapshot() const;

private:
    void Forget();
    TFormNews RunEnded(TRunRecord record);
    void ShowStudy();
    bool ReferenceShown() const;
    void PublishCurves();

    TWindowStudy study_;
    TOrbitInputs runInputs_;
    TMemorySeries raw_;
    TMemorySeries smoothed_;
    std::shared_ptr<const std::vector<TChartPoint>> rawShown_;
    std::shared_ptr<const std::vector<TChartPoint>> smoothedShown_;
    std::shared_ptr<const TRunRecord> lastRun_;
    std::shared_ptr<const TStudyRecord> shownStudy_;
};
